/*
 * Checks the message container: typed fields, lookups that fail, editing, deep copies, the flat
 * byte form and specifiers. every_type() builds a message with many kinds of field and
 * expect_every_type() reads it back, so copying, assigning and flattening are held to the same
 * values. flatten() supplies the bytes that later tests restore, cut short or damage. Rectangle
 * and point arithmetic is checked at the end.
 */
#include <Message.h>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

std::vector<char>
flatten(const BMessage& message)
{
	// The buffer has exactly the announced size, so Flatten() succeeds only if FlattenedSize() is
	// large enough.
	std::vector<char> flat(static_cast<size_t>(message.FlattenedSize()));
	EXPECT_EQ(message.Flatten(flat.data(), static_cast<ssize_t>(flat.size())), B_OK);
	return flat;
}

// One field of every type, several values under one name, and a nested message.
BMessage
every_type()
{
	BMessage nested('nest');
	nested.AddString("inner", "deep");
	nested.AddInt32("n", 3);

	BMessage message('full');
	message.AddInt8("int8", -8);
	message.AddInt16("int16", -1600);
	message.AddInt32("int32", -320000);
	message.AddInt32("int32", 2);
	message.AddInt32("int32", 3);
	message.AddInt64("int64", -6400000000LL);
	message.AddBool("bool", true);
	message.AddBool("bool", false);
	message.AddFloat("float", 1.5f);
	message.AddDouble("double", -2.25);
	message.AddString("string", "first");
	message.AddString("string", "");
	message.AddString("string", "third");
	message.AddPointer("pointer", &message);
	message.AddRect("rect", BRect(1, 2, 30, 40));
	message.AddPoint("point", BPoint(-5, 6));
	message.AddMessage("message", &nested);
	message.AddMessenger("messenger", BMessenger());
	// Zero bytes in the middle show that the data is bounded by its size and not by a terminator.
	const char raw[] = { 1, 0, 2, 0, 3 };
	// The last argument says the values are not of fixed size, which lets 5 and 2 bytes share one
	// name.
	message.AddData("raw", 'RAWX', raw, sizeof(raw), false);
	message.AddData("raw", 'RAWX', raw, 2, false);
	return message;
}

// The pointer argument is the address the "pointer" field should hold. It is compared as a plain
// value and not followed, so it may differ from the address of the message being checked.
void
expect_every_type(const BMessage& message, const void* pointer)
{
	EXPECT_EQ(message.what, 'full');
	int8 i8;
	int16 i16;
	int32 i32;
	int64 i64;
	bool b;
	float f;
	double d;
	const char* s;
	void* p;
	BRect r;
	BPoint pt;
	EXPECT_EQ(message.FindInt8("int8", &i8), B_OK);
	EXPECT_EQ(i8, -8);
	EXPECT_EQ(message.FindInt16("int16", &i16), B_OK);
	EXPECT_EQ(i16, -1600);
	for (int32 i = 0; i < 3; i++) {
		EXPECT_EQ(message.FindInt32("int32", i, &i32), B_OK);
		// Gives -320000 for index 0, then 2 and 3 for indexes 1 and 2, the order in which they
		// were added.
		EXPECT_EQ(i32, i == 0 ? -320000 : i + 1);
	}
	EXPECT_EQ(message.FindInt64("int64", &i64), B_OK);
	EXPECT_EQ(i64, -6400000000LL);
	EXPECT_EQ(message.FindBool("bool", 0, &b), B_OK);
	EXPECT_TRUE(b);
	EXPECT_EQ(message.FindBool("bool", 1, &b), B_OK);
	EXPECT_FALSE(b);
	EXPECT_EQ(message.FindFloat("float", &f), B_OK);
	// Exact comparison works because 1.5 and -2.25 have exact binary forms.
	EXPECT_EQ(f, 1.5f);
	EXPECT_EQ(message.FindDouble("double", &d), B_OK);
	EXPECT_EQ(d, -2.25);
	const char* strings[] = { "first", "", "third" };
	for (int32 i = 0; i < 3; i++) {
		EXPECT_EQ(message.FindString("string", i, &s), B_OK);
		EXPECT_STREQ(s, strings[i]);
	}
	EXPECT_EQ(message.FindPointer("pointer", &p), B_OK);
	EXPECT_EQ(p, pointer);
	EXPECT_EQ(message.FindRect("rect", &r), B_OK);
	EXPECT_EQ(r, BRect(1, 2, 30, 40));
	EXPECT_EQ(message.FindPoint("point", &pt), B_OK);
	EXPECT_EQ(pt, BPoint(-5, 6));
	BMessage nested;
	EXPECT_EQ(message.FindMessage("message", &nested), B_OK);
	EXPECT_EQ(nested.what, 'nest');
	EXPECT_STREQ(nested.FindString("inner"), "deep");
	EXPECT_EQ(nested.FindInt32("n"), 3);
	BMessenger messenger;
	EXPECT_EQ(message.FindMessenger("messenger", &messenger), B_OK);
	const void* data;
	ssize_t size;
	EXPECT_EQ(message.FindData("raw", 'RAWX', 1, &data, &size), B_OK);
	EXPECT_EQ(size, 2);
	EXPECT_EQ(message.FindData("raw", B_ANY_TYPE, 0, &data, &size), B_OK);
	EXPECT_EQ(size, 5);
	// Compares all five bytes; a string comparison would stop at the zero after the first.
	EXPECT_EQ(std::memcmp(data, "\1\0\2\0\3", 5), 0);
}

} // namespace

TEST(Message, TypedFieldsKeepTheirValuesInOrder)
{
	BMessage message = every_type();
	expect_every_type(message, &message);

	type_code type;
	int32 count;
	EXPECT_EQ(message.GetInfo("string", &type, &count), B_OK);
	EXPECT_EQ(type, B_STRING_TYPE);
	EXPECT_EQ(count, 3);
	// Starts as true, so the false checked below must have been written by the call.
	bool fixed = true;
	EXPECT_EQ(message.GetInfo("raw", &type, &fixed), B_OK);
	EXPECT_FALSE(fixed);

	// By index: every field in the order added, or only those of one type.
	const char* name;
	EXPECT_EQ(message.GetInfo(B_ANY_TYPE, 0, &name, &type, &count), B_OK);
	EXPECT_STREQ(name, "int8");
	// With a type given, the index counts fields of that type alone: "int32" is number 0 here
	// although two fields were added before it.
	EXPECT_EQ(message.GetInfo(B_INT32_TYPE, 0, &name, &type, &count), B_OK);
	EXPECT_STREQ(name, "int32");
	EXPECT_EQ(count, 3);
	// The index counts names, not values: the three int32 values are one field, so 1 is already
	// past the end.
	EXPECT_EQ(message.GetInfo(B_INT32_TYPE, 1, &name, &type, &count), B_BAD_INDEX);
	// Names are counted, not values: these 14 names hold 20 values.
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 14);
	EXPECT_EQ(message.CountNames(B_STRING_TYPE), 1);

	// A name holds one type.
	EXPECT_EQ(message.AddString("int32", "text"), B_BAD_TYPE);
	EXPECT_EQ(message.AddInt64("int32", 1), B_BAD_TYPE);
	// Fixed-size data keeps one size.
	EXPECT_EQ(message.AddData("fixed", 'FIXD', "abcd", 4), B_OK);
	// Fixed size is the default for AddData(), so the first value sets the size to 4 bytes and one
	// of 2 bytes is refused.
	EXPECT_EQ(message.AddData("fixed", 'FIXD', "ab", 2), B_BAD_VALUE);
	EXPECT_EQ(message.AddString(NULL, "x"), B_BAD_VALUE);
	EXPECT_EQ(message.AddString("null", NULL), B_BAD_VALUE);
}

TEST(Message, MissingFieldsReadAsZeroFalseOrNull)
{
	BMessage message('empt');
	message.AddInt32("present", 5);
	// The variables start with values other than zero, so the checks below prove that a failed
	// lookup overwrites its output instead of leaving it alone.
	int32 i32 = 99;
	int16 i16 = 99;
	int8 i8 = 99;
	bool b = true;
	float f = 9;
	const char* s = "stale";
	void* p = &message;
	BRect r(1, 1, 5, 5);

	EXPECT_EQ(message.FindInt32("missing", &i32), B_NAME_NOT_FOUND);
	EXPECT_EQ(message.FindInt16("missing", &i16), B_NAME_NOT_FOUND);
	EXPECT_EQ(message.FindInt8("missing", &i8), B_NAME_NOT_FOUND);
	EXPECT_EQ(message.FindBool("missing", &b), B_NAME_NOT_FOUND);
	EXPECT_EQ(message.FindFloat("missing", &f), B_NAME_NOT_FOUND);
	EXPECT_EQ(message.FindString("missing", &s), B_NAME_NOT_FOUND);
	EXPECT_EQ(message.FindPointer("missing", &p), B_NAME_NOT_FOUND);
	EXPECT_EQ(message.FindRect("missing", &r), B_NAME_NOT_FOUND);
	EXPECT_EQ(i32, 0);
	EXPECT_EQ(i16, 0);
	EXPECT_EQ(i8, 0);
	EXPECT_FALSE(b);
	EXPECT_EQ(f, 0);
	EXPECT_EQ(s, nullptr);
	EXPECT_EQ(p, nullptr);
	EXPECT_FALSE(r.IsValid());

	// Wrong type and index past the end fail the same way, leaving zero.
	i32 = 99;
	s = "stale";
	// The name exists with one value, so index 1 is a bad index and not a missing name; the output
	// is still set to zero.
	EXPECT_EQ(message.FindInt32("present", 1, &i32), B_BAD_INDEX);
	EXPECT_EQ(i32, 0);
	EXPECT_EQ(message.FindString("present", &s), B_BAD_TYPE);
	EXPECT_EQ(s, nullptr);
	// The short forms return no status, so a missing field cannot be told from a stored 0 or
	// false.
	EXPECT_EQ(message.FindInt32("missing"), 0);
	EXPECT_EQ(message.FindString("missing"), nullptr);
	EXPECT_FALSE(message.FindBool("missing"));
	// GetInt32() takes the value to return when the field is missing: -4 comes back for "missing",
	// the stored 5 for "present".
	EXPECT_EQ(message.GetInt32("missing", -4), -4);
	EXPECT_EQ(message.GetInt32("present", -4), 5);
}

TEST(Message, ReplaceRemoveRenameAndEmpty)
{
	BMessage message('edit');
	message.AddString("s", "one");
	message.AddString("s", "two");
	message.AddInt32("i", 1);
	EXPECT_EQ(message.ReplaceString("s", 1, "zwei"), B_OK);
	EXPECT_STREQ(message.FindString("s", 1), "zwei");
	// Two values have indexes 0 and 1. Replacing at 2 fails and does not append.
	EXPECT_EQ(message.ReplaceString("s", 2, "drei"), B_BAD_INDEX);
	EXPECT_EQ(message.ReplaceInt32("missing", 1), B_NAME_NOT_FOUND);
	// The type must match even where the value itself would fit.
	EXPECT_EQ(message.ReplaceInt64("i", 1), B_BAD_TYPE);
	EXPECT_EQ(message.ReplaceInt32("i", 7), B_OK);
	EXPECT_EQ(message.FindInt32("i"), 7);

	EXPECT_EQ(message.RemoveData("s", 0), B_OK);
	// Removing value 0 moves the later ones down, so "zwei" goes from index 1 to index 0.
	EXPECT_STREQ(message.FindString("s", 0), "zwei");
	EXPECT_EQ(message.RemoveData("s", 5), B_BAD_INDEX);
	EXPECT_EQ(message.RemoveData("s", 0), B_OK);
	// The last value gone, the name goes too.
	type_code type;
	EXPECT_EQ(message.GetInfo("s", &type), B_NAME_NOT_FOUND);
	EXPECT_EQ(message.Rename("i", "j"), B_OK);
	EXPECT_EQ(message.FindInt32("j"), 7);
	EXPECT_EQ(message.RemoveName("j"), B_OK);
	EXPECT_EQ(message.RemoveName("j"), B_NAME_NOT_FOUND);
	EXPECT_TRUE(message.IsEmpty());

	message.AddBool("b", true);
	message.MakeEmpty();
	EXPECT_TRUE(message.IsEmpty());
	// Emptying drops the fields but keeps the message's code.
	EXPECT_EQ(message.what, 'edit');
}

TEST(Message, StringsStayValidWhileOtherValuesAreAdded)
{
	BMessage message;
	message.AddString("name", "kept");
	const char* kept = message.FindString("name");
	// Adds 200 values under the same name and 200 new names, so both the value list and the set of
	// fields grow while the old pointer is held. If growth moved the string, the pointer would
	// dangle.
	for (int i = 0; i < 200; i++) {
		message.AddString("name", "more");
		message.AddInt32(("field" + std::to_string(i)).c_str(), i);
	}
	EXPECT_STREQ(kept, "kept");
}

TEST(Message, CopyAndAssignmentAreDeep)
{
	BMessage original = every_type();
	BMessage copy(original);
	BMessage assigned('xxxx');
	// Assignment must replace the old fields, not merge with them, so this one has to be gone
	// afterwards.
	assigned.AddInt32("gone", 1);
	assigned = original;
	// Changes and then empties the original; a copy that shared its storage would show it.
	original.ReplaceString("string", 0, "changed");
	original.MakeEmpty();
	// A pointer field is copied as a number, so both copies hold the address stored in the
	// original and not their own.
	expect_every_type(copy, &original);
	expect_every_type(assigned, &original);
	EXPECT_FALSE(assigned.HasInt32("gone"));
}

TEST(Message, FlattenRoundTripKeepsEverything)
{
	BMessage original = every_type();
	std::vector<char> flat = flatten(original);
	BMessage restored;
	ASSERT_EQ(restored.Unflatten(flat.data(), static_cast<ssize_t>(flat.size())), B_OK);
	expect_every_type(restored, &original);
	BMessage fromHeader;
	// Without a size argument the length is taken from the header of the flat form itself.
	ASSERT_EQ(fromHeader.Unflatten(flat.data()), B_OK);
	EXPECT_EQ(fromHeader.CountNames(B_ANY_TYPE), original.CountNames(B_ANY_TYPE));
	// Flattening again gives the same bytes.
	EXPECT_EQ(flatten(restored), flat);
	// One byte less than needed is refused.
	EXPECT_EQ(original.Flatten(flat.data(), static_cast<ssize_t>(flat.size()) - 1), B_BAD_VALUE);
}

TEST(Message, UnflattenRefusesTruncatedInputWithoutTouchingTheMessage)
{
	std::vector<char> flat = flatten(every_type());
	// Tries every cut from an empty buffer to one byte short of the whole, so a cut falls inside
	// each part of the format.
	for (size_t length = 0; length < flat.size(); length++) {
		// A heap copy of exactly that length, so reading past it is caught by sanitizers.
		std::vector<char> cut(flat.begin(), flat.begin() + static_cast<ptrdiff_t>(length));
		// Carries content of its own, because a refused input must leave the code and the fields
		// as they were.
		BMessage message('keep');
		message.AddInt32("kept", 1);
		EXPECT_NE(message.Unflatten(cut.data(), static_cast<ssize_t>(cut.size())), B_OK)
			<< "length " << length;
		EXPECT_EQ(message.what, 'keep');
		EXPECT_EQ(message.FindInt32("kept"), 1);
	}
}

TEST(Message, UnflattenRefusesCorruptInput)
{
	std::vector<char> good = flatten(every_type());

	// Byte offsets in the flat form: magic 0, total size 4, what 8, current specifier 12,
	// field count 16, then the first field's type (little-endian) at 20.
	struct Case {
		const char* why;
		size_t offset;
		// Written over the good bytes from offset on. Numbers have their low byte first: 0x7f at
		// offset 5 adds a second byte to the total size and makes it at least 32512, while 0x40 at
		// 17 makes the field count at least 16384. The bytes fe ff ff ff read as -2.
		std::vector<uint8> bytes;
	} cases[] = {
		{ "bad magic", 0, { 'X' } },
		{ "total size larger than the buffer", 5, { 0x7f } },
		{ "total size smaller than the header", 4, { 4, 0, 0, 0 } },
		{ "field count far too large", 17, { 0x40 } },
		{ "current specifier below -1", 12, { 0xfe, 0xff, 0xff, 0xff } },
		{ "current specifier without specifiers", 12, { 0, 0, 0, 0 } },
		{ "an int8 field relabelled int32 keeps 1-byte values", 20, { 'G', 'N', 'O', 'L' } },
		{ "an empty field name", 25, { 0, 0 } },
	};

	for (const Case& c : cases) {
		// Each case starts from a fresh copy, so one kind of damage cannot hide another.
		std::vector<char> bad(good);
		for (size_t i = 0; i < c.bytes.size(); i++)
			bad[c.offset + i] = static_cast<char>(c.bytes[i]);
		BMessage message;
		EXPECT_NE(message.Unflatten(bad.data(), static_cast<ssize_t>(bad.size())), B_OK) << c.why;
	}

	// An unterminated string would be handed out as a C string: refused.
	BMessage text;
	text.AddString("s", "abc");
	std::vector<char> flat = flatten(text);
	// The last byte of the flat form is the terminator of "abc". Overwriting it leaves four
	// letters with no end inside the data.
	flat[flat.size() - 1] = 'd';
	BMessage message;
	EXPECT_EQ(message.Unflatten(flat.data(), static_cast<ssize_t>(flat.size())), B_BAD_DATA);
	EXPECT_EQ(message.Unflatten(NULL, 10), B_BAD_VALUE);
	const char garbage[] = "not a message at all";
	// Bytes that are no message at all get a code of their own, different from the one for a
	// message with bad contents.
	EXPECT_EQ(message.Unflatten(garbage, sizeof(garbage)), B_NOT_A_MESSAGE);
}

TEST(Message, UnflattenSurvivesRandomDamage)
{
	std::vector<char> good = flatten(every_type());
	// The fixed seed gives the same damage in every run, so a failure can be repeated.
	std::mt19937 random(1234);
	int accepted = 0;
	for (int round = 0; round < 3000; round++) {
		std::vector<char> bad(good);
		// Between one and four bytes are overwritten. A write may hit the same place twice or put
		// back the same value, so some rounds leave the input intact.
		int flips = 1 + static_cast<int>(random() % 4);
		for (int i = 0; i < flips; i++)
			bad[random() % bad.size()] = static_cast<char>(random());
		BMessage message;
		if (message.Unflatten(bad.data(), static_cast<ssize_t>(bad.size())) != B_OK)
			continue;
		// Whatever was accepted must be safe to read in full.
		accepted++;
		const char* name;
		type_code type;
		int32 count;
		for (int32 f = 0; message.GetInfo(B_ANY_TYPE, f, &name, &type, &count) == B_OK; f++) {
			for (int32 v = 0; v < count; v++) {
				const void* data;
				ssize_t size;
				// A count that GetInfo() reports must be backed by data: every index below it has
				// to be found.
				ASSERT_EQ(message.FindData(name, type, v, &data, &size), B_OK);
				if (type == B_STRING_TYPE) {
					// The terminator must lie inside the value, hence the extra 1: "abc" needs a
					// size of at least 4.
					EXPECT_LE(std::strlen(static_cast<const char*>(data)) + 1, size_t(size));
				}
				BMessage nested;
				// The result is not checked, as damaged nested bytes may be refused; the read
				// merely has to end without a crash.
				if (type == B_MESSAGE_TYPE)
					message.FindMessage(name, v, &nested);
			}
		}
	}
	// Flips inside the data bytes are legitimately accepted; this only proves the loop ran.
	EXPECT_GT(accepted, 0);
}

TEST(Message, SpecifiersStackAndPop)
{
	BMessage message(B_GET_PROPERTY);
	EXPECT_FALSE(message.HasSpecifiers());
	// Starts at 5, so the -1 below must come from the failed call.
	int32 index = 5;
	EXPECT_EQ(message.GetCurrentSpecifier(&index), B_BAD_SCRIPT_SYNTAX);
	EXPECT_EQ(index, -1);

	message.AddSpecifier("Name");
	message.AddSpecifier("Replicant", 3);
	message.AddSpecifier("View", "status");
	// An ID specifier is put together by hand: its code gives the kind, and the property goes in
	// under "property".
	BMessage id(B_ID_SPECIFIER);
	id.AddInt32("id", 17);
	id.AddString("property", "Replicant");
	message.AddSpecifier(&id);
	EXPECT_TRUE(message.HasSpecifiers());

	// Listed in the reverse of the adding order, because the specifier added last is the current
	// one.
	struct Expected {
		int32 what;
		const char* property;
	} expected[] = {
		{ B_ID_SPECIFIER, "Replicant" },
		{ B_NAME_SPECIFIER, "View" },
		{ B_INDEX_SPECIFIER, "Replicant" },
		{ B_DIRECT_SPECIFIER, "Name" },
	};

	// The same answers after a flatten round trip.
	std::vector<char> flat = flatten(message);
	BMessage copy;
	ASSERT_EQ(copy.Unflatten(flat.data(), static_cast<ssize_t>(flat.size())), B_OK);
	for (BMessage* m : { &message, &copy }) {
		for (int32 i = 0; i < 4; i++) {
			BMessage specifier;
			int32 what;
			const char* property;
			ASSERT_EQ(m->GetCurrentSpecifier(&index, &specifier, &what, &property), B_OK);
			// Four specifiers were added, so the current index runs 3, 2, 1, 0 as they are popped.
			EXPECT_EQ(index, 3 - i);
			EXPECT_EQ(what, expected[i].what);
			EXPECT_STREQ(property, expected[i].property);
			// Without a specifier message to own it, the property points into the message.
			const char* stored = NULL;
			ASSERT_EQ(m->GetCurrentSpecifier(&index, NULL, &what, &stored), B_OK);
			EXPECT_STREQ(stored, expected[i].property);
			// The kinds keep their argument under different names: "id", "name" and "index". The
			// direct specifier, at i == 3, has no argument to check.
			if (i == 0) {
				EXPECT_EQ(specifier.FindInt32("id"), 17);
			} else if (i == 1) {
				EXPECT_STREQ(specifier.FindString("name"), "status");
			} else if (i == 2) {
				EXPECT_EQ(specifier.FindInt32("index"), 3);
			}
			EXPECT_EQ(m->PopSpecifier(), B_OK);
		}
		EXPECT_FALSE(m->HasSpecifiers());
		EXPECT_EQ(m->PopSpecifier(), B_BAD_VALUE);
		// Popping moves the current index down but does not delete the specifiers, so index 1 can
		// be made current again. Index 4 is past the last one, which is 3.
		EXPECT_EQ(m->SetCurrentSpecifier(1), B_OK);
		EXPECT_TRUE(m->HasSpecifiers());
		EXPECT_EQ(m->SetCurrentSpecifier(4), B_BAD_INDEX);
	}
}

TEST(Rect, EdgesAreInclusiveAndSetOperationsWork)
{
	BRect rect(0, 0, 9, 19);
	// Width is right minus left, so it is 9 although the inclusive edges 0 to 9 cover ten columns.
	EXPECT_EQ(rect.Width(), 9);
	EXPECT_EQ(rect.IntegerHeight(), 19);
	EXPECT_TRUE(rect.Contains(BPoint(9, 19)));
	EXPECT_FALSE(rect.Contains(BPoint(9.5f, 0)));
	EXPECT_FALSE(BRect().IsValid());

	BRect other(5, 5, 20, 20);
	EXPECT_TRUE(rect.Intersects(other));
	// Takes the larger left and top and the smaller right and bottom: 5, 5, 9 and 19. The union
	// below does the opposite.
	EXPECT_EQ(rect & other, BRect(5, 5, 9, 19));
	EXPECT_EQ(rect | other, BRect(0, 0, 20, 20));
	EXPECT_FALSE((rect & BRect(50, 50, 60, 60)).IsValid());
	// The left edge at 10 lies beyond the right edge at 9, so neighbouring rectangles do not
	// intersect.
	EXPECT_FALSE(rect.Intersects(BRect(10, 0, 12, 5)));

	rect.OffsetBy(10, 5);
	EXPECT_EQ(rect.LeftTop(), BPoint(10, 5));
	// Moving keeps width 9 and height 19, so the right edge becomes 1 + 9 = 10 and the bottom 2 +
	// 19 = 21.
	rect.OffsetTo(BPoint(1, 2));
	EXPECT_EQ(rect, BRect(1, 2, 10, 21));
	// The inset applies on both sides: left and right move in by 1, to 2 and 9, and top and bottom
	// by 2, to 4 and 19.
	rect.InsetBy(1, 2);
	EXPECT_EQ(rect, BRect(2, 4, 9, 19));
	EXPECT_EQ(BPoint(1, 2) + BPoint(3, 4), BPoint(4, 6));
	EXPECT_EQ(BPoint(1, 2) - BPoint(3, 4), BPoint(-2, -2));
}
