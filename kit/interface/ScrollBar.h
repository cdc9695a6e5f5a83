#ifndef _SCROLL_BAR_H
#define _SCROLL_BAR_H

// A bar with an arrow at each end and a thumb whose length shows how much of the target is
// visible. Its value is the target's scroll position along the bar's direction.

#include <InterfaceDefs.h>
#include <View.h>

const float B_V_SCROLL_BAR_WIDTH = 14.0f;
const float B_H_SCROLL_BAR_HEIGHT = 14.0f;

class BScrollBar : public BView {
public:
	BScrollBar(
		BRect frame, const char* name, BView* target, float min, float max, orientation direction);
	virtual ~BScrollBar();

	virtual void AttachedToWindow();
	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void FrameResized(float width, float height);
	virtual void MessageReceived(BMessage* message);

	// Called when the value changes; scrolls the target.
	virtual void ValueChanged(float newValue);

	void SetValue(float value);

	float
	Value() const
	{
		return fValue;
	}

	void SetProportion(float proportion);

	float
	Proportion() const
	{
		return fProportion;
	}

	void SetRange(float min, float max);
	void GetRange(float* min, float* max) const;
	void SetSteps(float smallStep, float largeStep);
	void GetSteps(float* smallStep, float* largeStep) const;
	void SetTarget(BView* target);
	void SetTarget(const char* targetName);

	BView*
	Target() const
	{
		return fTarget;
	}

	orientation
	Orientation() const
	{
		return fOrientation;
	}

private:
	enum Part { kNothing, kDecrementArrow, kIncrementArrow, kTrackBefore, kTrackAfter, kThumb };

	float _Thickness() const;
	BRect _ArrowRect(bool decrement) const;
	BRect _TrackRect() const;
	BRect _ThumbRect() const;
	Part _PartAt(BPoint where) const;
	float _Along(BPoint point) const;
	void _DrawArrow(BRect rect, bool decrement, bool pressed);
	void _DrawBevel(BRect rect, bool pressed);

	BView* fTarget;
	orientation fOrientation;
	float fMin;
	float fMax;
	float fValue;
	float fProportion;
	float fSmallStep;
	float fLargeStep;
	Part fPressed;
	float fDragOffset;
};

#endif // _SCROLL_BAR_H
