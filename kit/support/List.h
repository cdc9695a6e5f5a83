/*
 * One vector holds the pointers in order, and calls by index and by item both work on it. Null and
 * repeated pointers can be stored. Equality compares the pointers and their order, not what they
 * point to.
 */
#ifndef _LIST_H
#define _LIST_H

// An ordered list of untyped pointers. The list never owns what it points to.

#include <SupportDefs.h>
#include <vector>

class BList {
public:
	// count is a capacity hint, not a starting length.
	BList(int32 count = 20);
	BList(const BList& other);
	virtual ~BList();

	BList& operator=(const BList& other);

	bool
	operator==(const BList& other) const
	{
		return fItems == other.fItems;
	}

	bool
	operator!=(const BList& other) const
	{
		return fItems != other.fItems;
	}

	bool AddItem(void* item);
	bool AddItem(void* item, int32 index);
	bool AddList(const BList* list);
	bool AddList(const BList* list, int32 index);

	bool RemoveItem(void* item);
	// A literal 0 selects this overload and removes by index; to remove a stored null, pass a
	// void*. The removed pointer is returned so that the caller can still release its target.
	void* RemoveItem(int32 index);
	bool RemoveItems(int32 index, int32 count);
	bool ReplaceItem(int32 index, void* item);
	void MakeEmpty();

	bool SwapItems(int32 indexA, int32 indexB);
	bool MoveItem(int32 from, int32 to);
	void SortItems(int (*compare)(const void*, const void*));

	void* ItemAt(int32 index) const;
	void* FirstItem() const;
	void* LastItem() const;
	void* Items() const;
	int32 IndexOf(void* item) const;

	bool
	HasItem(void* item) const
	{
		return IndexOf(item) >= 0;
	}

	int32
	CountItems() const
	{
		return static_cast<int32>(fItems.size());
	}

	bool
	IsEmpty() const
	{
		return fItems.empty();
	}

	// Stops early when func returns true.
	void DoForEach(bool (*func)(void* item));
	void DoForEach(bool (*func)(void* item, void* arg), void* arg);

private:
	std::vector<void*> fItems;
};

#endif // _LIST_H
