#pragma once
// The window is laid out in twips: 15 of them make one pixel at 96 dots per inch (Qt
// scales pixels on screens of higher density).
inline constexpr int twipsPerPixel = 15;
