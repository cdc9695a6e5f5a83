#ifndef _TEXT_VIEW_H
#define _TEXT_VIEW_H

// Plain UTF-8 text, editable or read-only, wrapped to the text rectangle or not. The model does the
// byte work; this view draws it, turns keys and clicks into edits and keeps its scroll bars in
// step.

#include <Font.h>
#include <InterfaceDefs.h>
#include <TextModel.h>
#include <UndoBuffer.h>
#include <View.h>

class BScrollBar;

struct text_run_array;

class BTextView : public BView {
public:
	BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode,
		uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	BTextView(BRect frame, const char* name, BRect textRect, const BFont* font,
		const rgb_color* color, uint32 resizingMode, uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	virtual ~BTextView();

	virtual void AttachedToWindow();
	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void MakeFocus(bool focus = true);
	virtual void WindowActivated(bool active);
	virtual void FrameResized(float width, float height);
	virtual void MessageReceived(BMessage* message);
	virtual void GetPreferredSize(float* width, float* height);

	void SetText(const char* text, const text_run_array* runs = nullptr);
	void SetText(const char* text, int32 length, const text_run_array* runs = nullptr);
	const char* Text() const;
	int32 TextLength() const;
	char ByteAt(int32 offset) const;
	void GetText(int32 offset, int32 length, char* buffer) const;

	void Insert(const char* text, const text_run_array* runs = nullptr);
	void Insert(const char* text, int32 length, const text_run_array* runs = nullptr);
	void Insert(int32 offset, const char* text, int32 length, const text_run_array* runs = nullptr);
	void Delete();
	void Delete(int32 start, int32 end);

	virtual void Select(int32 start, int32 end);
	void SelectAll();
	void GetSelection(int32* start, int32* end) const;

	// The desktop's clipboard, as plain UTF-8 text.
	void Cut();
	void Copy();
	void Paste();

	// One level, as on the platform: undoing again redoes. Keys typed in a row are one edit.
	void Undo();
	undo_state UndoState(bool* isRedo) const;

	void MakeEditable(bool editable = true);

	bool
	IsEditable() const
	{
		return fEditable;
	}

	void MakeSelectable(bool selectable = true);

	bool
	IsSelectable() const
	{
		return fSelectable;
	}

	void
	SetStylable(bool)
	{
	}

	bool
	IsStylable() const
	{
		return false;
	}

	void SetWordWrap(bool wrap);

	bool
	DoesWordWrap() const
	{
		return fWordWrap;
	}

	void SetMaxBytes(int32 maxBytes);

	int32
	MaxBytes() const
	{
		return fModel.MaxBytes();
	}

	void SetTextRect(BRect rect);

	BRect
	TextRect() const
	{
		return fTextRect;
	}

	void SetAlignment(alignment align);

	alignment
	Alignment() const
	{
		return fAlignment;
	}

	void SetFontAndColor(
		const BFont* font, uint32 mode = B_FONT_ALL, const rgb_color* color = nullptr);
	void GetFontAndColor(BFont* font, rgb_color* color) const;

	int32
	CountLines() const
	{
		return fModel.CountLines();
	}

	int32 CurrentLine() const;
	int32 LineAt(int32 offset) const;
	float LineHeight(int32 line = 0) const;
	float TextHeight(int32 startLine, int32 endLine) const;
	BPoint PointAt(int32 offset, float* height = nullptr) const;
	int32 OffsetAt(BPoint point) const;

	virtual void ScrollTo(BPoint where);
	void ScrollToOffset(int32 offset);
	void ScrollToSelection();

protected:
	// Every change of the text passes through these two, so a subclass can watch or veto edits.
	virtual void InsertText(
		const char* text, int32 length, int32 offset, const text_run_array* runs);
	virtual void DeleteText(int32 start, int32 end);

private:
	void _Init(BRect textRect, const BFont* font, const rgb_color* color);
	void _Relayout();
	void _TextChanged();
	void _UpdateScrollBars();
	float _MaxScrollX() const;
	float _LineLeft(int32 line) const;
	float _Ascent() const;
	void _ReplaceSelection(undo_state kind, const char* bytes, int32 length);
	void _Edit(undo_state kind, int32 start, int32 end, const char* bytes, int32 length);
	bool _HandleCommandKey(char key);
	bool _HandleNavigationKey(char key, int32 modifiers);
	void _DrawLine(int32 line, int32 selectionStart, int32 selectionEnd);

	BPrivate::TextModel fModel;
	BPrivate::UndoBuffer fUndo;
	BRect fTextRect;
	// How far the text rect's right edge stays from the view's, as the view is resized.
	float fTextRightInset;
	BFont fFont;
	rgb_color fTextColor;
	alignment fAlignment;
	bool fEditable;
	bool fSelectable;
	bool fWordWrap;
	bool fTracking;
	float fLineHeight;
	float fAscent;
};

#endif // _TEXT_VIEW_H
