#ifndef LIST_FIXTURE_H
#define LIST_FIXTURE_H

// The control fixture with what list tests add: clicks with modifier keys and double clicks,
// rows that count their measuring, and the selection read as a list of indices.

#include "ControlFixture.h"

#include <ListView.h>
#include <StringItem.h>
#include <string>
#include <vector>

// A text row that counts how often the list measured it, and with which font size.
class CountingItem : public BStringItem {
public:
	CountingItem(const char* text, uint32 level = 0, int* deleted = nullptr) :
		BStringItem(text, level),
		fDeleted(deleted)
	{
	}

	~CountingItem() override
	{
		if (fDeleted != nullptr)
			(*fDeleted)++;
	}

	void
	Update(BView* owner, const BFont* font) override
	{
		BStringItem::Update(owner, font);
		fUpdates++;
		fFontSize = font->Size();
	}

	int fUpdates = 0;
	float fFontSize = 0;

private:
	int* fDeleted;
};

class ListFixture : public ControlFixture {
protected:
	static void
	PostClick(BView* view, BPoint where, int32 modifiers, int32 clicks = 1)
	{
		BPoint point = InWindow(view, where);
		for (uint32 what : { B_MOUSE_DOWN, B_MOUSE_UP }) {
			BMessage message(what);
			message.AddPoint("where", point);
			message.AddInt32("buttons", what == B_MOUSE_UP ? 0 : B_PRIMARY_MOUSE_BUTTON);
			message.AddInt32("modifiers", modifiers);
			if (what == B_MOUSE_DOWN)
				message.AddInt32("clicks", clicks);
			view->Window()->PostMessage(&message);
		}
	}

	// A click on the middle of a shown row.
	static void
	ClickRow(BListView* list, int32 index, int32 modifiers = 0, int32 clicks = 1)
	{
		list->Window()->Lock();
		BRect frame = list->ItemFrame(index);
		list->Window()->Unlock();
		PostClick(list, BPoint(frame.left + 40, floorf((frame.top + frame.bottom) / 2)), modifiers,
			clicks);
	}

	static std::vector<int32>
	Selection(BListView* list)
	{
		std::vector<int32> selected;
		list->Window()->Lock();
		for (int32 i = 0; list->CurrentSelection(i) >= 0; i++)
			selected.push_back(list->CurrentSelection(i));
		list->Window()->Unlock();
		return selected;
	}

	static std::vector<int32>
	Indices(const BMessage& message)
	{
		std::vector<int32> indices;
		int32 index;
		for (int32 i = 0; message.FindInt32("index", i, &index) == B_OK; i++)
			indices.push_back(index);
		return indices;
	}

	static std::string
	Texts(BListView* list)
	{
		std::string texts;
		for (int32 i = 0; i < list->CountItems(); i++) {
			if (!texts.empty())
				texts += " ";
			texts += static_cast<BStringItem*>(list->ItemAt(i))->Text();
		}
		return texts;
	}
};

#endif // LIST_FIXTURE_H
