#pragma once
// What the translator framework's application layer and model access (a
// shared library, one copy in the process for the host and every add-in)
// exports.

#define KVOXLTR_MODEL_API __attribute__((visibility("default")))
