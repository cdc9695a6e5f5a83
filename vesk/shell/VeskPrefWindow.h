#ifndef VESK_PREF_WINDOW_H
#define VESK_PREF_WINDOW_H

// The preferences window: every user setting on four tabs. It reads the settings when it opens,
// keeps the edits to itself and writes them all back on "Save", then tells the application.

#include "StatusTable.h"

#include <Window.h>
#include <string>

class BCheckBox;
class BColorControl;
class BRadioButton;
class BTabView;
class BTextControl;

class VeskPrefWindow : public BWindow {
public:
	VeskPrefWindow(BRect frame);

	virtual void MessageReceived(BMessage* message);

	static const int32 kCheckBoxCount = 16;

private:
	// The rows of one tab of check boxes start below the previous ones.
	BCheckBox* _AddCheckBox(
		BView* tab, const char* key, const char* label, bool enabled, float* top);
	void _BuildGeneralTab(BView* tab);
	void _BuildSecurityTab(BView* tab);
	void _BuildSoundsTab(BView* tab);
	void _BuildColorsTab(BView* tab);
	void _LoadColours(class VeskPreferences& prefs);
	void _LoadValues(class VeskPreferences& prefs);

	void _ShowColour(BMessage* message);
	void _ApplyColour();
	void _Save();
	// False, after telling the user, when a value would not work; nothing is stored then.
	bool _CheckServer();
	bool _CheckSounds();
	void _Alert(const char* text);
	// Plays what the slot's field names now, saved or not; an alert when it cannot.
	void _Play(int32 slot);
	// The field's file or theme event; empty for no sound.
	std::string _SoundChoice(int32 slot) const;

	BTabView* fTabs;
	BCheckBox* fCheckBoxes[kCheckBoxCount];
	int32 fCheckBoxCount;
	BTextControl* fServer;
	char fLoadedServer[256];
	bool fServerStored;
	BTextControl* fSounds[kSoundCount];
	rgb_color fColors[kStatusCount];
	rgb_color fListBackground;
	BView* fColorsPanel;
	BRadioButton* fBackgroundRadio;
	BRadioButton* fStatusRadios[kStatusCount];
	BColorControl* fPicker;
	float fRowHeight;
	float fFontHeight;
};

#endif // VESK_PREF_WINDOW_H
