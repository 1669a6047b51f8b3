// Stand-in for objc_msgSend. The binding casts objc_msgSend to the C signature of each
// method it sends; here objc_msgSend is an object whose conversion to any such function
// pointer yields a recorder for exactly that signature. The recorder logs the receiver,
// the selector and the typed arguments, and returns what the stand-in (or the test)
// decides. A signature with a parameter or result type the binding has no business
// sending (int, float, bool, ...) does not compile.
#pragma once

#include <objc/runtime.h>
#include <CoreGraphics/CoreGraphics.h>

#include <cstddef>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace standin {

// The argument and result types a message may carry: id, SEL, NSRect, NSSize, NSPoint,
// NSUInteger, BOOL, double, void*, unsigned short (a key code), const char* (a C string).
using Arg = std::variant<id, SEL, CGRect, CGSize, CGPoint, unsigned long, BOOL, double, void*, unsigned short,
                         const char*>;

namespace detail {

// Logs the message and returns its number; finishMessage computes the result and logs it.
size_t beginMessage(id a_receiver, SEL a_selector, std::vector<Arg> a_args);
template <class R>
R finishMessage(size_t a_message);
template <> void finishMessage<void>(size_t a_message);
template <> id finishMessage<id>(size_t a_message);
template <> void* finishMessage<void*>(size_t a_message);
template <> BOOL finishMessage<BOOL>(size_t a_message);
template <> CGPoint finishMessage<CGPoint>(size_t a_message);
template <> unsigned long finishMessage<unsigned long>(size_t a_message);
template <> unsigned short finishMessage<unsigned short>(size_t a_message);
template <> const char* finishMessage<const char*>(size_t a_message);

template <class T, class Variant>
struct IsAlternative;
template <class T, class... Types>
struct IsAlternative<T, std::variant<Types...>> : std::disjunction<std::is_same<T, Types>...>
{
};

template <class F>
struct Sender;

template <class R, class... A>
struct Sender<R(id, SEL, A...)>
{
    static_assert((IsAlternative<A, Arg>::value && ...), "a message argument of a type the binding never sends");
    static_assert(std::is_void<R>::value || IsAlternative<R, Arg>::value, "a message result of an unknown type");

    static R send(id a_receiver, SEL a_selector, A... a_args)
    {
        const size_t message = beginMessage(a_receiver, a_selector, {Arg(std::in_place_type<A>, a_args)...});
        return finishMessage<R>(message);
    }
};

} // namespace detail

struct MessageSender
{
    template <class F>
    operator F*() const
    {
        return &detail::Sender<F>::send;
    }
};

} // namespace standin

inline constexpr standin::MessageSender objc_msgSend{};
