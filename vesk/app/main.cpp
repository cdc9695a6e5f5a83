#include <cstdio>

int
main()
{
	std::printf("App:\tVesk\n");
	return 0;
}
