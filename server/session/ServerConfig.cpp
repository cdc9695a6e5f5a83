/*
 * Derives thread counts from the number of cores, within bounds: 6 cores give 1 and 3, an
 * unreported 0 gives 1 and 2.
 */
#include "ServerConfig.h"

#include <algorithm>
#include <thread>

int
ServerConfig::DefaultShards()
{
	int cores = static_cast<int>(std::thread::hardware_concurrency());
	return std::clamp(cores / 4, 1, 4);
}

int
ServerConfig::DefaultHashWorkers()
{
	int cores = static_cast<int>(std::thread::hardware_concurrency());
	return std::clamp(cores / 2, 2, 8);
}
