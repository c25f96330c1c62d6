#pragma once

// The Firebird client's object API in handles: the one header through which our data-access
// layer and our tools reach the client. Every interface lives in a Ref that releases it, and
// every failed call leaves as our Error, carrying the server's text and codes.
#include "platform/core/Error.h"

#include <firebird/Interface.h>

#include <QString>

namespace quorvel::fb {

Firebird::IMaster* master();
Firebird::IUtil* util();

// The server's own text of a failed call, lines as the server gives them.
QString statusText(const Firebird::IStatus* status);
// A failed call as our error: the server's text, its error codes, SQLCODE and SQLSTATE.
Error serverError(const Firebird::IStatus* status);

// Runs a call of the client with a status of its own, turning its failure into our error.
template <typename Call>
auto call(Call&& c)
{
    Firebird::ThrowStatusWrapper status(master()->getStatus());
    struct Dispose {
        Firebird::ThrowStatusWrapper& s;
        ~Dispose() { s.dispose(); }
    } dispose{status};
    try {
        return c(&status);
    } catch (const Firebird::FbException& e) {
        throw serverError(e.getStatus());
    }
}

// Owns an interface of the client: releases a reference-counted one, disposes of a
// disposable one (the builders).
template <typename I>
class Ref {
public:
    Ref() = default;
    explicit Ref(I* p) : p_(p) {}
    ~Ref() { reset(); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    Ref& operator=(Ref&& o) noexcept
    {
        if (this != &o) {
            reset();
            p_ = o.p_;
            o.p_ = nullptr;
        }
        return *this;
    }
    I* get() const { return p_; }
    I* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // The interface was released by a successful close/commit/detach/free: forget it.
    void forget() { p_ = nullptr; }
    // Hands the interface on to whoever will own it now.
    I* take()
    {
        I* p = p_;
        p_ = nullptr;
        return p;
    }
    void reset()
    {
        if (p_) {
            if constexpr (requires { p_->release(); })
                p_->release();
            else
                p_->dispose();
        }
        p_ = nullptr;
    }

private:
    I* p_ = nullptr;
};

} // namespace quorvel::fb
