// The boxes a cascade frame redraws (a falling column, two removed tiles in flight, their
// sparkles and the score line), for the present benchmark and its floor alike.
#pragma once

struct CascadeBox
{
    int x, y, width, height;
};

const CascadeBox c_cascadeBoxes[] = {
    {186, 170, 38, 110}, {150, 98, 46, 46}, {262, 40, 46, 46}, {300, 20, 34, 34}, {40, 5, 350, 24},
};
