// The flat map behind the reminder index and the local-time memory: every
// lookup after any mix of inserts and erases answers as std::map does.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "reminders/Int64Map.h"

namespace {

struct Case {
    const char* what;
    int64_t keyRange; // keys drawn from [-range, range]: small ranges make long probe runs
    int64_t keyStep;  // keys are multiples of it, as moments a minute apart are
    int operations;
    int pool = 0;     // else keys drawn from this many random 64-bit keys, a new set each round
    int rounds = 1;
};

void RunCase(const Case& c, std::mt19937_64& random)
{
    std::uniform_int_distribution<int64_t> pick(-c.keyRange, c.keyRange);
    std::vector<int64_t> pool;
    for (int i = 0; i < c.pool; ++i)
        pool.push_back(static_cast<int64_t>(random()));
    CInt64Map<int, 0> map;
    std::map<int64_t, int> expected;
    for (int op = 0; op < c.operations; ++op) {
        const int64_t key = c.pool ? pool[random() % pool.size()] : pick(random) / c.keyStep * c.keyStep;
        switch (random() % 3) {
        case 0:
            EXPECT_EQ(map.Insert(key, op), key != 0 && !expected.count(key)) << c.what;
            if (key != 0)
                expected.emplace(key, op);
            break;
        case 1:
            EXPECT_EQ(map.Erase(key), expected.erase(key) == 1) << c.what;
            break;
        default:
            if (random() % 50 == 0)
                map.Reserve(expected.size() + 100);
            break;
        }
        ASSERT_EQ(map.Size(), expected.size()) << c.what;
        // Now and then every key still there, always the one just touched
        // and its neighbours: found with their values only when there.
        if (op % 97 == 0 || c.pool) {
            for (const auto& [k, v] : expected)
                ASSERT_TRUE(map.Find(k) && *map.Find(k) == v) << c.what << " key " << k;
        }
        for (int64_t near : {key - c.keyStep, key, key + c.keyStep}) {
            auto it = expected.find(near);
            const int* found = map.Find(near);
            ASSERT_EQ(found != nullptr, it != expected.end()) << c.what << " key " << near;
            if (found) {
                EXPECT_EQ(*found, it->second) << c.what;
            }
        }
    }
    EXPECT_EQ(map.Find(0), nullptr) << "the empty mark is never a key";
    map.Clear();
    EXPECT_EQ(map.Size(), 0u);
    for (const auto& [k, v] : expected)
        EXPECT_EQ(map.Find(k), nullptr);
}

} // namespace

TEST(Int64Map, AnswersAsAMapDoesThroughInsertsAndErases)
{
    const Case cases[] = {
        {"small tables, runs that wrap around their end", 0, 1, 400, 10, 200},
        {"a few keys, crowded runs", 40, 1, 4000},
        {"keys a minute apart", 5000, 60, 20000},
        {"ids from a clock", 1 << 20, 1, 20000},
        {"large keys of both signs", INT64_MAX / 2, 1, 5000},
    };
    std::mt19937_64 random(12345);
    for (const Case& c : cases)
        for (int round = 0; round < c.rounds; ++round)
            RunCase(c, random);
}
