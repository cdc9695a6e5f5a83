// The list views at the sizes the client gives them. Aims: sorting the contact list's three
// groups and redrawing its 100 rows under 2 ms; one scroll step of a 10,000-row history under
// 2 ms a frame (drawn and presented).

#include "InterfaceBench.h"

#include <Bitmap.h>
#include <ListView.h>
#include <OutlineListView.h>
#include <Screen.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <StringItem.h>
#include <Window.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// A contact row as the client draws it: a status icon scaled into the row, then the name in
// the status's colour; every third row bold, so plain and bold text alternate.
class ContactRow : public BListItem {
public:
	ContactRow(const char* name, const BBitmap* icon, bool bold) :
		fName(name),
		fIcon(icon),
		fBold(bold)
	{
	}

	void
	DrawItem(BView* owner, BRect frame, bool complete) override
	{
		font_height height;
		owner->GetFontHeight(&height);
		float h = height.ascent + height.descent + height.leading + 1;
		if (IsSelected() || complete) {
			owner->SetHighColor(
				IsSelected() ? rgb_color { 219, 219, 219, 255 } : owner->ViewColor());
			owner->FillRect(BRect(h + 4, frame.top, frame.right, frame.bottom));
		}
		owner->SetHighColor(
			fBold ? rgb_color { 90, 240, 90, 255 } : rgb_color { 75, 96, 154, 255 });
		if (fBold)
			owner->SetFont(be_bold_font);
		owner->DrawString(fName.c_str(), BPoint(h + 6, frame.bottom - 2));
		if (fBold)
			owner->SetFont(be_plain_font);
		owner->SetDrawingMode(B_OP_OVER);
		owner->DrawBitmap(fIcon, BRect(2, frame.top, h + 1, frame.top + h - 1));
		owner->SetDrawingMode(B_OP_COPY);
		owner->SetHighColor(0, 0, 0);
	}

	const char*
	Name() const
	{
		return fName.c_str();
	}

private:
	std::string fName;
	const BBitmap* fIcon;
	bool fBold;
};

int
by_name(const BListItem* a, const BListItem* b)
{
	const ContactRow* first = dynamic_cast<const ContactRow*>(a);
	const ContactRow* second = dynamic_cast<const ContactRow*>(b);
	if (first == nullptr || second == nullptr)
		return 0;
	return std::strcmp(first->Name(), second->Name());
}

int
by_name_descending(const BListItem* a, const BListItem* b)
{
	return -by_name(a, b);
}

BBitmap*
make_icon()
{
	BBitmap* icon = new BBitmap(BRect(0, 0, 15, 15), B_CMAP8);
	BScreen screen;
	uint8 pixels[256];
	for (int i = 0; i < 256; i++) {
		int x = i % 16 - 8;
		int y = i / 16 - 8;
		pixels[i] = x * x + y * y < 40 ? screen.IndexForColor(0, 200, 0) : 255;
	}
	icon->SetBits(pixels, sizeof(pixels), 0, B_CMAP8);
	return icon;
}

void
SortAndRedraw100RowOutline(benchmark::State& state)
{
	BBitmap* icon = make_icon();
	BWindow* window = new BWindow(BRect(40, 40, 299, 40 + 1800), "contacts", B_TITLED_WINDOW, 0);
	BOutlineListView* list = new BOutlineListView(window->Bounds(), "contacts");
	list->SetResizingMode(B_FOLLOW_ALL);
	window->AddChild(list);
	BListItem* groups[3];
	const char* labels[] = { "Online", "Offline", "Waiting" };
	for (int i = 0; i < 3; i++) {
		groups[i] = new BStringItem(labels[i]);
		list->AddItem(groups[i]);
	}
	std::mt19937 random(7);
	for (int i = 0; i < 100; i++) {
		char name[32];
		std::snprintf(name, sizeof(name), "Contact %05u", unsigned(random() % 100000));
		list->AddUnder(new ContactRow(name, icon, i % 3 == 0), groups[i % 3]);
	}
	// The whole list in view, as a tall main window shows it.
	window->ResizeTo(259, list->ItemFrame(list->CountItems() - 1).bottom);
	window->Show();

	bool ascending = true;
	for (auto _ : state) {
		window->Lock();
		// What the contact list does after a status change: sort each group, redraw. The order
		// turns every time, so every sort has work to do.
		for (BListItem* group : groups)
			list->SortItemsUnder(group, true, ascending ? by_name : by_name_descending);
		list->Invalidate();
		window->UpdateIfNeeded();
		window->Unlock();
		ascending = !ascending;
	}

	window->Lock();
	while (!list->FullListIsEmpty())
		delete list->RemoveItem(int32(0));
	window->Quit();
	delete icon;
}

BENCHMARK(SortAndRedraw100RowOutline)->Unit(benchmark::kMicrosecond)->UseRealTime();

void
ScrollStep10000Rows(benchmark::State& state)
{
	BWindow* window = new BWindow(BRect(40, 40, 439, 539), "history", B_TITLED_WINDOW, 0);
	BListView* list =
		new BListView(BRect(0, 0, 385, 485), "history", B_MULTIPLE_SELECTION_LIST, B_FOLLOW_ALL);
	window->AddChild(new BScrollView("scroll", list, B_FOLLOW_ALL, 0, true, true));
	const int kRows = 10000;
	for (int i = 0; i < kRows; i++) {
		char text[64];
		std::snprintf(text, sizeof(text), "%05d  alice  A line of history text, number %d", i, i);
		list->AddItem(new BStringItem(text));
	}
	window->Show();
	scroll_step_rows(state, window, list);

	window->Lock();
	// Out of the list first: it looks at its rows while it lets them go.
	BList rows;
	for (int32 i = 0; i < list->CountItems(); i++)
		rows.AddItem(list->ItemAt(i));
	list->MakeEmpty();
	for (int32 i = 0; i < rows.CountItems(); i++)
		delete static_cast<BListItem*>(rows.ItemAt(i));
	window->Quit();
}

BENCHMARK(ScrollStep10000Rows)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Filling a shown history list the way it loads: one row at a time, each measured at once.
void
Add10000Rows(benchmark::State& state)
{
	BWindow* window = new BWindow(BRect(40, 40, 439, 539), "history", B_TITLED_WINDOW, 0);
	BListView* list =
		new BListView(BRect(0, 0, 385, 485), "history", B_MULTIPLE_SELECTION_LIST, B_FOLLOW_ALL);
	window->AddChild(new BScrollView("scroll", list, B_FOLLOW_ALL, 0, true, true));
	window->Show();
	std::vector<BListItem*> rows;
	for (int i = 0; i < 10000; i++) {
		char text[64];
		std::snprintf(text, sizeof(text), "%05d  alice  A line of history text, number %d", i, i);
		rows.push_back(new BStringItem(text));
	}

	for (auto _ : state) {
		window->Lock();
		for (BListItem* row : rows)
			list->AddItem(row);
		window->UpdateIfNeeded();
		list->MakeEmpty();
		window->Unlock();
	}

	window->Lock();
	window->Quit();
	for (BListItem* row : rows)
		delete row;
}

BENCHMARK(Add10000Rows)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int
main(int argc, char** argv)
{
	start_display();
	return run_benchmarks(argc, argv);
}
