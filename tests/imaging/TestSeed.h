// Seeds for the random imaging tests. Each test prints the seed it uses;
// setting ZEVRIN_TEST_SEED to that number reruns the same case.

#pragma once

#include "platform/kernel/SupportDefs.h"

#include <cstdio>
#include <cstdlib>
#include <random>

inline uint32 TestSeed()
{
    const char* fixed = std::getenv("ZEVRIN_TEST_SEED");
    uint32 seed = fixed != nullptr ? uint32(std::strtoul(fixed, nullptr, 10)) : uint32(std::random_device()());
    std::printf("random seed %u (rerun with ZEVRIN_TEST_SEED=%u)\n", seed, seed);
    return seed;
}
