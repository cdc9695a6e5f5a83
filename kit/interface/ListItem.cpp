#include "ListItem.h"

#include <Font.h>
#include <View.h>
#include <cmath>

BListItem::BListItem(uint32 outlineLevel, bool expanded) :
	fWidth(0),
	fHeight(0),
	fLevel(outlineLevel),
	fSelected(false),
	fEnabled(true),
	fExpanded(expanded),
	fVisible(true),
	fHasSubitems(false)
{
}

BListItem::~BListItem()
{
}

void
BListItem::Select()
{
	fSelected = true;
}

void
BListItem::Deselect()
{
	fSelected = false;
}

void
BListItem::SetEnabled(bool enabled)
{
	fEnabled = enabled;
}

void
BListItem::SetHeight(float height)
{
	fHeight = height;
}

void
BListItem::SetWidth(float width)
{
	fWidth = width;
}

void
BListItem::Update(BView* owner, const BFont* font)
{
	font_height height;
	font->GetHeight(&height);
	// One pixel more than the font's height: rows that draw an icon h = ascent + descent +
	// leading + 1 high from the frame's top fit inside their frame.
	SetHeight(ceilf(height.ascent + height.descent + height.leading + 1));
	SetWidth(owner != nullptr ? owner->Bounds().Width() : 0);
}

void
BListItem::SetExpanded(bool expanded)
{
	fExpanded = expanded;
}

void
BListItem::SetOutlineLevel(uint32 level)
{
	fLevel = level;
}
