#include "VeskTimeSource.h"

#include <chrono>

namespace {

class SystemTimeSource : public VeskTimeSource {
public:
	bigtime_t
	Now() override
	{
		return system_time();
	}

	bool
	WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& condition,
		bigtime_t deadline, const std::function<bool()>& done) override
	{
		while (!done()) {
			bigtime_t left = deadline - system_time();
			if (left <= 0)
				return done();
			condition.wait_for(lock, std::chrono::microseconds(left));
		}
		return true;
	}
};

} // namespace

VeskTimeSource::~VeskTimeSource()
{
}

VeskTimeSource*
VeskTimeSource::System()
{
	// Leaked on purpose: sender threads may still ask it while static objects are destroyed.
	static VeskTimeSource* source = new SystemTimeSource;
	return source;
}
