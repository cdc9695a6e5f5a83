// Every window of the client, opened as the application opens it, at the default font size, at
// one and a half times and at twice that: its view tree is walked for text cut off, controls on top
// of each other and views outside the window (LayoutCheck.h). A window is made at its stored size
// when it has one; the tests also shrink each resizable window to its smallest and check it again.

#include "WindowScenes.h"

#include <LayoutCheck.h>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

namespace {

class WindowLayoutTest : public SceneFixture,
						 public ::testing::WithParamInterface<std::tuple<const Scene*, float>> {
protected:
	void
	SetUp() override
	{
		SetUpAt(std::get<1>(GetParam()));
	}
};

std::string
joined(const std::vector<std::string>& lines)
{
	std::string text;
	for (const std::string& line : lines)
		text += "\n  " + line;
	return text;
}

TEST_P(WindowLayoutTest, NothingIsCutOffOrOnTopOfAnother)
{
	const Scene& scene = *std::get<0>(GetParam());
	scene.open(this);
	BWindow* window = opened_window(scene);
	ASSERT_NE(window, nullptr) << scene.name << " did not open";
	sync_window(window);

	ASSERT_TRUE(window->Lock());
	if (scene.prepare)
		scene.prepare(window);
	window->Unlock();
	sync_window(window);

	ASSERT_TRUE(window->Lock());
	std::vector<std::string> problems = layout_problems(window);
	float minWidth, maxWidth, minHeight, maxHeight;
	window->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
	bool resizable = (window->Flags() & B_NOT_RESIZABLE) == 0;
	window->Unlock();
	EXPECT_TRUE(problems.empty()) << scene.name << " as it opens:" << joined(problems);

	if (!resizable)
		return;
	// As small as the user can make it.
	ASSERT_TRUE(BPrivate::DesktopInput(window).Resize(1, 1));
	sync_window(window);
	ASSERT_TRUE(window->Lock());
	problems = layout_problems(window);
	window->Unlock();
	EXPECT_TRUE(problems.empty()) << scene.name << " at its smallest:" << joined(problems);
}

std::string
scene_name(const ::testing::TestParamInfo<WindowLayoutTest::ParamType>& info)
{
	std::string name = std::get<0>(info.param)->name;
	for (char& c : name) {
		if (c == '-')
			c = '_';
	}
	// 1x, 1_5x, 2x.
	std::string scale = std::to_string(int(std::get<1>(info.param) * 10));
	if (scale.back() == '0')
		scale.pop_back();
	else
		scale.insert(scale.size() - 1, "_");
	return name + "_at_" + scale + "x";
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, WindowLayoutTest,
	::testing::Combine(::testing::ValuesIn(all_scenes()), ::testing::Values(1.0f, 1.5f, 2.0f)),
	scene_name);

} // namespace
