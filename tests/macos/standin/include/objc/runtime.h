// Stand-in for the Objective-C runtime's C interface on Linux: just the types and functions
// the macOS binding calls, so that src/platform/macos.cpp compiles unchanged in a test.
// The functions record what they are asked in tests/macos/standin/standin.cpp.
// Limits: no real objects, no message forwarding, no metaclasses.
#pragma once

#include <cstddef>
#include <cstdint>

typedef struct objc_object* id;
typedef struct objc_class* Class;
typedef struct objc_selector* SEL;
typedef struct objc_ivar* Ivar;
typedef void (*IMP)(void);
// BOOL as on 64-bit Intel Macs: a signed char, so that a bool in a message signature stands out.
typedef signed char BOOL;
#define YES ((BOOL)1)
#define NO ((BOOL)0)
#define nil nullptr

extern "C" {
id objc_getClass(const char* a_name);
SEL sel_getUid(const char* a_name);
Class objc_allocateClassPair(Class a_superclass, const char* a_name, size_t a_extraBytes);
BOOL class_addMethod(Class a_class, SEL a_selector, IMP a_implementation, const char* a_types);
BOOL class_addIvar(Class a_class, const char* a_name, size_t a_size, uint8_t a_alignment, const char* a_types);
void objc_registerClassPair(Class a_class);
Ivar object_setInstanceVariable(id a_object, const char* a_name, void* a_value);
Ivar object_getInstanceVariable(id a_object, const char* a_name, void** a_value);
}
