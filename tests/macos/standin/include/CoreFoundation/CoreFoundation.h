// Stand-in for the one CoreFoundation function the macOS binding calls (recorded by the
// stand-in in tests/macos/standin/standin.cpp).
#pragma once

typedef const void* CFTypeRef;

extern "C" void CFRelease(CFTypeRef a_object);
