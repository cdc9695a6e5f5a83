/*
 * Checks the status table row by row, then the colour lookups and setters that work on it by name
 * and by status code. The fixture copies the whole table before a test and copies it back
 * afterwards, so a test may recolour rows without the next one seeing it.
 */
#include <StatusTable.h>
#include <VeskListColours.h>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// The table is process-wide: every test leaves it as it found it.
class StatusTableTest : public ::testing::Test {
protected:
	void
	SetUp() override
	{
		memcpy(fSaved, StatusTable, sizeof(fSaved));
	}

	void
	TearDown() override
	{
		memcpy(StatusTable, fSaved, sizeof(fSaved));
	}

	StatusEntry fSaved[kStatusCount];
};

TEST_F(StatusTableTest, RowsStartWithTheirStatusNameAndColour)
{
	// The colours are the defaults of the same row (their contrast is StatusContrastTest's).
	const struct {
		int32 status;
		const char* name;
	} rows[kStatusCount] = {
		{ -1, "Offline" },
		{ 256, "Invisible" },
		{ 0, "Online" },
		{ 113, "Available" },
		{ 1, "Away" },
		{ 5, "Not Available" },
		{ 17, "Occupied" },
		{ 19, "Do Not Disturb" },
		{ 32, "Free for Chat" },
		{ -66, "Unauthorised" },
	};

	// One row number indexes StatusTable, kDefaultStatusColours and ListItemNames alike, so a
	// status that is added or moved must take the same position in all three.
	for (int32 row = 0; row < kStatusCount; row++) {
		SCOPED_TRACE(row);
		const rgb_color colour = kDefaultStatusColours[row];
		EXPECT_EQ(StatusTable[row].status, rows[row].status);
		EXPECT_STREQ(StatusTable[row].name, rows[row].name);
		EXPECT_EQ(StatusTable[row].colour, colour);
		EXPECT_STREQ(ListItemNames[row], rows[row].name);
		EXPECT_EQ(VeskListColours::GetColour(rows[row].name), colour);
		EXPECT_EQ(VeskListColours::GetColour(rows[row].status), colour);
	}
	const char* const sounds[kSoundCount] = { "Online Alert", "Incoming Message", "Incoming Chat",
		"Incoming File", "Incoming URL", "Connection successful", "Authorisation Request" };
	for (int32 slot = 0; slot < kSoundCount; slot++)
		EXPECT_STREQ(SoundNames[slot], sounds[slot]);
}

TEST_F(StatusTableTest, LookupsWithoutAMatchGiveOpaqueBlack)
{
	const rgb_color black = { 0, 0, 0, 255 };
	// Codes match by equality, not by bits: 2 is one of the bits of 19 (16 + 2 + 1), yet it finds
	// no row.
	EXPECT_EQ(VeskListColours::GetColour(int32(7)), black);
	EXPECT_EQ(VeskListColours::GetColour(int32(2)), black);
	// Names must match exactly, so a change of case or a trailing space is enough to miss.
	EXPECT_EQ(VeskListColours::GetColour("online"), black);
	EXPECT_EQ(VeskListColours::GetColour("Online "), black);
	EXPECT_EQ(VeskListColours::GetColour(static_cast<const char*>(nullptr)), black);
}

TEST_F(StatusTableTest, SettingOneRowLeavesRowsOfTheSameColourAlone)
{
	// Online, Available and Free for Chat share this green, so a setter that matched by colour
	// would change all three.
	const rgb_color green = { 51, 136, 51, 255 };
	const rgb_color red = { 200, 10, 10, 255 };
	VeskListColours::SetColour("Online", red);
	EXPECT_EQ(VeskListColours::GetColour("Online"), red);
	EXPECT_EQ(VeskListColours::GetColour(STATUS_ONLINE), red);
	EXPECT_EQ(VeskListColours::GetColour("Available"), green);
	EXPECT_EQ(VeskListColours::GetColour("Free for Chat"), green);
	EXPECT_EQ(VeskListColours::GetColour(STATUS_AVAILABLE), green);

	const rgb_color blue = { 1, 2, 250, 128 };
	VeskListColours::SetColour(STATUS_NA, blue);
	EXPECT_EQ(VeskListColours::GetColour("Not Available"), blue);
	// The parentheses keep the commas in the braces from splitting the macro's arguments.
	EXPECT_EQ(VeskListColours::GetColour("Away"), (rgb_color { 48, 123, 193, 255 }));

	// No row matches: nothing changes.
	StatusEntry before[kStatusCount];
	// Both sides hold the same copied bytes, padding included, so memcmp can compare whole rows.
	memcpy(before, StatusTable, sizeof(before));
	VeskListColours::SetColour("online", blue);
	VeskListColours::SetColour(int32(7), blue);
	VeskListColours::SetColour(static_cast<const char*>(nullptr), blue);
	EXPECT_EQ(memcmp(before, StatusTable, sizeof(before)), 0);
}

} // namespace
