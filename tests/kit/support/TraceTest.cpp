// Trace lines on standard output: the area's tag first, the text as formatted, whole lines even
// when several threads write at once.

#include <Trace.h>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const BPrivate::TraceArea kArea("Area:\t");

TEST(Trace, WritesTheTagThenTheTextAsFormatted)
{
	const std::string longText(3000, 'x');
	testing::internal::CaptureStdout();
	kArea("%s = %d, %04X\n", "count", 7, 0xBEu);
	kArea("url = %s", "http://example.org/ä");
	kArea.Continue("\n");
	kArea("%s\n", longText.c_str());
	kArea("Привет 🌸\n");
	kArea.Write("as it stands: 100%d\n");
	std::string written = testing::internal::GetCapturedStdout();
	EXPECT_EQ(written,
		"Area:\tcount = 7, 00BE\n"
		"Area:\turl = http://example.org/ä\n"
		"Area:\t"
			+ longText
			+ "\n"
			  "Area:\tПривет 🌸\n"
			  "as it stands: 100%d\n");
}

TEST(Trace, LinesFromManyThreadsComeOutWhole)
{
	const int kThreads = 8;
	const int kLines = 200;
	// Longer than a line formatted on the stack, so both ways are raced.
	const std::string padding(600, '.');
	testing::internal::CaptureStdout();
	std::vector<std::thread> threads;
	for (int t = 0; t < kThreads; t++) {
		threads.emplace_back([&, t] {
			for (int i = 0; i < kLines; i++)
				kArea("%d %d %s\n", t, i, i % 2 == 0 ? padding.c_str() : "");
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	std::istringstream written(testing::internal::GetCapturedStdout());

	std::vector<int> next(kThreads, 0);
	std::string line;
	int count = 0;
	while (std::getline(written, line)) {
		int t = -1;
		int i = -1;
		ASSERT_EQ(std::sscanf(line.c_str(), "Area:\t%d %d", &t, &i), 2) << line;
		ASSERT_TRUE(t >= 0 && t < kThreads) << line;
		// Each thread's lines in its own order, none lost or cut.
		EXPECT_EQ(i, next[t]++) << line;
		std::string expected = "Area:\t" + std::to_string(t) + " " + std::to_string(i) + " "
			+ (i % 2 == 0 ? padding : "");
		EXPECT_EQ(line, expected);
		count++;
	}
	EXPECT_EQ(count, kThreads * kLines);
}

} // namespace
