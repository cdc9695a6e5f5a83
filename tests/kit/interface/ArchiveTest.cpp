// Views archived into a message and brought back by class name through the process's class
// registry, as a replicant travels to the Deskbar.

#include <Archivable.h>
#include <Message.h>
#include <View.h>
#include <gtest/gtest.h>
#include <memory>

namespace {

class Lamp : public BView {
public:
	Lamp(BRect frame) :
		BView(frame, "Lamp", 0, B_WILL_DRAW),
		fLit(false)
	{
	}

	// An archive without the field gives an unlit lamp, as GetBool() falls back to false.
	Lamp(BMessage* archive) :
		BView(archive),
		fLit(archive->GetBool("lit"))
	{
	}

	// Gives null for an archive that does not name Lamp; otherwise the caller owns the new view.
	static BArchivable*
	Instantiate(BMessage* archive)
	{
		if (!validate_instantiation(archive, "Lamp"))
			return nullptr;
		return new Lamp(archive);
	}

	status_t
	Archive(BMessage* into, bool deep) const override
	{
		status_t status = BView::Archive(into, deep);
		into->AddString("add_on", "application/x-vnd.Vesk-archive-test");
		into->AddBool("lit", fLit);
		return status;
	}

	bool fLit;
};

// The constructor runs during static initialisation, so the name is registered before a test asks
// instantiate_object() for it.
struct RegisterLamp {
	RegisterLamp() { BPrivate::register_instantiation_func("Lamp", Lamp::Instantiate); }
} sRegisterLamp;

} // namespace

TEST(Archive, AViewComesBackAsItsOwnClass)
{
	Lamp lamp(BRect(0, 0, 15, 15));
	lamp.fLit = true;
	// The lamp owns the child from here on. Only a deep archive carries children, so the copy's
	// own bulb shows that the flag was honoured.
	lamp.AddChild(new BView(BRect(2, 2, 5, 5), "bulb", 0, 0));
	BMessage archive;
	ASSERT_EQ(lamp.Archive(&archive, true), B_OK);
	EXPECT_STREQ(archive.GetString("class"), "Lamp") << "the most derived class";
	EXPECT_STREQ(archive.GetString("add_on"), "application/x-vnd.Vesk-archive-test");
	EXPECT_TRUE(validate_instantiation(&archive, "Lamp"));
	EXPECT_FALSE(validate_instantiation(&archive, "BView"));

	std::unique_ptr<BArchivable> object(instantiate_object(&archive));
	// The cast tells a real Lamp from a plain BView, which would have no fLit; the unique_ptr
	// keeps the ownership.
	Lamp* copy = dynamic_cast<Lamp*>(object.get());
	ASSERT_NE(copy, nullptr);
	EXPECT_TRUE(copy->fLit);
	EXPECT_STREQ(copy->Name(), "Lamp");
	EXPECT_EQ(copy->Frame(), BRect(0, 0, 15, 15));
	ASSERT_NE(copy->FindView("bulb"), nullptr);
}

TEST(Archive, UnknownOrMismatchedClassesAreNotBuilt)
{
	BMessage unknown;
	unknown.AddString("class", "NoSuchView");
	// An unregistered name, no archive at all and an archive without a class each give null.
	EXPECT_EQ(instantiate_object(&unknown), nullptr);
	EXPECT_EQ(instantiate_object(nullptr), nullptr);
	BMessage empty;
	EXPECT_EQ(instantiate_object(&empty), nullptr);
	// The function found refuses an archive that does not name its class.
	BMessage other;
	other.AddString("class", "BView");
	EXPECT_EQ(Lamp::Instantiate(&other), nullptr);
}
