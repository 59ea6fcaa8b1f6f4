#pragma once
// Runs a job on a thread of its own whose stack holds only 256 KB: a walk
// that recursed along a long chain would overflow it.

#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>

inline void* run_small_stack_job(void* p)
{
    (*static_cast<std::function<void()>*>(p))();
    return nullptr;
}

inline void on_small_stack(std::function<void()> job)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, run_small_stack_job, &job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}
