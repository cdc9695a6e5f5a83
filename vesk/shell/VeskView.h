#ifndef VESK_VIEW_H
#define VESK_VIEW_H

// The main window's top view: a plain container for the contact list's scroll view, which can
// also be archived and brought back as a replicant.

#include <View.h>

class VeskView : public BView {
public:
	VeskView(BRect frame, const char* name);
	VeskView(BMessage* archive);

	static BArchivable* Instantiate(BMessage* archive);

	virtual status_t Archive(BMessage* into, bool deep = true) const;
	virtual void MessageReceived(BMessage* message);
	virtual void Draw(BRect updateRect);

	virtual bool QuitRequested();
	virtual void AboutRequested();

	void Print(const char* text);

private:
	// 80 blanks, drawn by length: it holds no terminator.
	char fTextLine[80];
};

#endif // VESK_VIEW_H
