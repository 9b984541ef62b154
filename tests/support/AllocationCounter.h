#pragma once

// Counts heap allocations (malloc and everything built on it, operator new
// included) made by the current thread while a Scope is alive. The hook
// replaces the C allocator's entry points in the test program; sanitizer
// builds bring their own allocator, so there it is not installed.
namespace AllocationCounter
{
bool isInstalled() noexcept;

class Scope
{
public:
    Scope() noexcept;
    ~Scope();

    long count() const noexcept;

    Scope (const Scope&) = delete;
    Scope& operator= (const Scope&) = delete;

private:
    long startCount;
};
} // namespace AllocationCounter
