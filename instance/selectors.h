// Where each output-routine selector lives in the instance's table of 123 positions.
//
// The table mirrors the host's own layout, which is not in selector order; positions 120 and
// 121 belong to no selector, and selectors 119 and 120 have no position.
#pragma once

#include <array>
#include <cstdint>

#include "mwp1/filter_abi.h"

namespace mwp1 {

constexpr int kOutputPositions = 123;  // the table's size: positions 1..123

struct SelectorRun {
    int firstSelector;
    int lastSelector;
    int firstPosition;
};

// Each selector of a run maps, in order, to the positions from firstPosition on.
constexpr SelectorRun kSelectorRuns[] = {
    {1, 30, 1},      {113, 113, 31},  {109, 112, 32},  {31, 35, 36},    {104, 104, 41},
    {36, 69, 42},    {122, 122, 76},  {70, 75, 77},    {114, 114, 83},  {76, 103, 84},
    {105, 108, 112}, {115, 118, 116}, {121, 121, 122}, {123, 123, 123},
};

// kSelectorPosition[selector] is the 1-based position, or 0 for a selector without one.
using SelectorPositions = std::array<uint8_t, VW_SO_LAST + 1>;
constexpr SelectorPositions MakeSelectorPositions() {
    SelectorPositions positions{};
    for (const SelectorRun &run : kSelectorRuns) {
        for (int s = run.firstSelector; s <= run.lastSelector; ++s) {
            positions[s] = static_cast<uint8_t>(run.firstPosition + (s - run.firstSelector));
        }
    }
    return positions;
}
constexpr SelectorPositions kSelectorPosition = MakeSelectorPositions();

// Table index (0-based) of a selector the filter calls.
constexpr int SlotOf(int selector) { return kSelectorPosition[selector] - 1; }

static_assert(kSelectorPosition[36] == 42 && kSelectorPosition[37] == 43);
static_assert(kSelectorPosition[99] == 107 && kSelectorPosition[49] == 55);
static_assert(kSelectorPosition[119] == 0 && kSelectorPosition[120] == 0);
static_assert(kSelectorPosition[121] == 122 && kSelectorPosition[123] == 123);

}  // namespace mwp1
