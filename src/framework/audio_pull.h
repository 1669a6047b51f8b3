// How a sound output asks for samples: the one callback type of the framework's
// openAudioOutput (windowing.h) and the bindings' platformOpenAudio (platform.h).
#pragma once

// Fills a_frames interleaved 16-bit stereo frames at a_samples for a_user.
typedef void (*AudioPull)(void* a_user, short* a_samples, int a_frames);
