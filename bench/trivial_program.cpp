// The reference of cli_startup_bench: a program that starts, writes one line with libstdc++'s
// streams and ends, built the same way as demoboard-cli (the same compiler, flags and
// libstdc++).

#include <iostream>

int main()
{
    std::cout << "demoboard-cli 1.0.0.0\n";
    return 0;
}
