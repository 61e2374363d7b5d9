#include "game/performance/start_quality.h"

#include "engine/core/log.h"
#include "engine/device/system_info.h"
#include "engine/render/quality_settings.h"

void ChooseStartQuality() {
  fw::SystemInfo* info = fw::SystemInfo::Current();
  int memory = info ? info->systemMemoryMB() : 0;
  if (info && info->requestedQualityLevel() >= 0) {
    fw::QualitySettings::SetQualityLevel(info->requestedQualityLevel());
    fw::Log::Debug("start: quality level {} as the player asked", fw::QualitySettings::GetQualityLevel());
    return;
  }
  if (info && info->softwareGraphics()) {
    // The CPU draws: memory says nothing about what it can afford.
    fw::QualitySettings::SetQualityLevel(0);
    fw::Log::Debug("start: {} is a software rasteriser, quality level 0", info->graphicsDeviceName());
    return;
  }
  if (memory < 3500) {
    fw::QualitySettings::SetQualityLevel(0);
  } else if (memory < 6400) {
    fw::QualitySettings::SetQualityLevel(1);
  } else {
    fw::QualitySettings::SetTargetFrameRate(60);
    fw::QualitySettings::SetQualityLevel(2);
  }
  fw::Log::Debug("start: {} MB of memory, quality level {}", memory, fw::QualitySettings::GetQualityLevel());
}
