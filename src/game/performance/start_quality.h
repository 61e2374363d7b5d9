#pragma once

/// Sets the quality level a run starts with: the level the player asked for (settings or
/// --quality), else 0 on a software rasteriser, else by the device's memory (0 below 3.5 GB,
/// 1 below 6.4 GB, 2 with a 60 fps target above). Every start path calls it once before the
/// first race is drawn: the loading splash, and the executable when it starts in another
/// scene. Main thread.
void ChooseStartQuality();
