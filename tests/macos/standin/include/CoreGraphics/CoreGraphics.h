// Stand-in for the CoreGraphics types and functions the macOS binding uses to present its
// back buffer; the functions are recorded by tests/macos/standin/standin.cpp.
// Limits: a bitmap context only holds its parameters; nothing is ever rendered.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <cstddef>
#include <cstdint>

typedef double CGFloat;

struct CGPoint
{
    CGFloat x;
    CGFloat y;
};

struct CGSize
{
    CGFloat width;
    CGFloat height;
};

struct CGRect
{
    CGPoint origin;
    CGSize size;
};

inline CGRect CGRectMake(CGFloat a_x, CGFloat a_y, CGFloat a_width, CGFloat a_height)
{
    return CGRect{CGPoint{a_x, a_y}, CGSize{a_width, a_height}};
}

typedef struct CGColorSpace* CGColorSpaceRef;
typedef struct CGContext* CGContextRef;
typedef struct CGImage* CGImageRef;

typedef uint32_t CGBitmapInfo;
enum CGImageAlphaInfo : uint32_t
{
    kCGImageAlphaNoneSkipLast = 5,
};

enum CGInterpolationQuality : int32_t
{
    kCGInterpolationDefault = 0,
    kCGInterpolationNone = 1,
};

extern "C" {
CGColorSpaceRef CGColorSpaceCreateDeviceRGB(void);
CGContextRef CGBitmapContextCreate(void* a_data, size_t a_width, size_t a_height, size_t a_bitsPerComponent,
                                   size_t a_bytesPerRow, CGColorSpaceRef a_space, uint32_t a_bitmapInfo);
CGImageRef CGBitmapContextCreateImage(CGContextRef a_context);
void CGContextDrawImage(CGContextRef a_context, CGRect a_rect, CGImageRef a_image);
void CGImageRelease(CGImageRef a_image);
void CGContextSetInterpolationQuality(CGContextRef a_context, CGInterpolationQuality a_quality);
void CGContextSetRGBFillColor(CGContextRef a_context, CGFloat a_red, CGFloat a_green, CGFloat a_blue, CGFloat a_alpha);
void CGContextFillRect(CGContextRef a_context, CGRect a_rect);
}
