/*
 * Implements the pointer list on a std::vector and checks indices before the vector sees them,
 * because a bad index there is undefined behaviour. Refused calls return false, NULL or -1 and
 * leave the list as it was. Insertion also accepts an index equal to the count, which appends,
 * while access, replacement, removal and moves need an existing item. Removing drops only the
 * pointer.
 */
#include <List.h>
#include <algorithm>

BList::BList(int32 count)
{
	// This sets capacity only; the list still starts empty. The test also keeps a negative count
	// from becoming a huge size_t.
	if (count > 0)
		fItems.reserve(static_cast<size_t>(count));
}

BList::BList(const BList& other) :
	fItems(other.fItems)
{
}

BList::~BList() = default;

BList&
BList::operator=(const BList& other)
{
	fItems = other.fItems;
	return *this;
}

bool
BList::AddItem(void* item)
{
	fItems.push_back(item);
	return true;
}

bool
BList::AddItem(void* item, int32 index)
{
	if (index < 0 || index > CountItems())
		return false;
	fItems.insert(fItems.begin() + index, item);
	return true;
}

bool
BList::AddList(const BList* list)
{
	if (list == NULL)
		return false;
	fItems.insert(fItems.end(), list->fItems.begin(), list->fItems.end());
	return true;
}

bool
BList::AddList(const BList* list, int32 index)
{
	if (list == NULL || index < 0 || index > CountItems())
		return false;
	// Copy first: the list may be added to itself.
	std::vector<void*> items(list->fItems);
	fItems.insert(fItems.begin() + index, items.begin(), items.end());
	return true;
}

bool
BList::RemoveItem(void* item)
{
	// Only the first match goes; further copies of the same pointer stay.
	int32 index = IndexOf(item);
	if (index < 0)
		return false;
	fItems.erase(fItems.begin() + index);
	return true;
}

void*
BList::RemoveItem(int32 index)
{
	if (index < 0 || index >= CountItems())
		return NULL;
	// A stored null pointer also comes back as NULL, so the result alone does not tell it from a
	// bad index.
	void* item = fItems[index];
	fItems.erase(fItems.begin() + index);
	return item;
}

bool
BList::RemoveItems(int32 index, int32 count)
{
	// A count of 0 removes nothing and still returns true. With five items, index 3 and count 10
	// remove the last two.
	if (index < 0 || index >= CountItems() || count < 0)
		return false;
	int32 end = std::min(CountItems(), index + count);
	fItems.erase(fItems.begin() + index, fItems.begin() + end);
	return true;
}

bool
BList::ReplaceItem(int32 index, void* item)
{
	if (index < 0 || index >= CountItems())
		return false;
	fItems[index] = item;
	return true;
}

void
BList::MakeEmpty()
{
	fItems.clear();
}

bool
BList::SwapItems(int32 indexA, int32 indexB)
{
	if (indexA < 0 || indexA >= CountItems() || indexB < 0 || indexB >= CountItems())
		return false;
	std::swap(fItems[indexA], fItems[indexB]);
	return true;
}

bool
BList::MoveItem(int32 from, int32 to)
{
	if (from < 0 || from >= CountItems() || to < 0 || to >= CountItems())
		return false;
	void* item = fItems[from];
	fItems.erase(fItems.begin() + from);
	// The target index applies to the list after the erase: moving 0 to 2 in A B C D gives B C A
	// D.
	fItems.insert(fItems.begin() + to, item);
	return true;
}

// Items that compare equal keep their order, which qsort would not promise.
void
BList::SortItems(int (*compare)(const void*, const void*))
{
	if (compare == NULL)
		return;
	// The comparator takes pointers to the slots, as qsort's does.
	std::stable_sort(
		fItems.begin(), fItems.end(), [compare](void* a, void* b) { return compare(&a, &b) < 0; });
}

void*
BList::ItemAt(int32 index) const
{
	if (index < 0 || index >= CountItems())
		return NULL;
	return fItems[index];
}

void*
BList::FirstItem() const
{
	return fItems.empty() ? NULL : fItems.front();
}

void*
BList::LastItem() const
{
	return fItems.empty() ? NULL : fItems.back();
}

void*
BList::Items() const
{
	// The pointer leads into the vector's own storage, so it goes stale when an addition makes the
	// vector reallocate.
	return const_cast<void**>(fItems.data());
}

int32
BList::IndexOf(void* item) const
{
	auto found = std::find(fItems.begin(), fItems.end(), item);
	if (found == fItems.end())
		return -1;
	return static_cast<int32>(found - fItems.begin());
}

void
BList::DoForEach(bool (*func)(void* item))
{
	if (func == NULL)
		return;
	// The size is read again on each pass, so func may change the list; if it removes the current
	// item, the next one slides into its place and is skipped.
	for (size_t i = 0; i < fItems.size(); i++) {
		if (func(fItems[i]))
			break;
	}
}

void
BList::DoForEach(bool (*func)(void* item, void* arg), void* arg)
{
	if (func == NULL)
		return;
	for (size_t i = 0; i < fItems.size(); i++) {
		if (func(fItems[i], arg))
			break;
	}
}
