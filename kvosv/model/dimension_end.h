#pragma once
// The object that stands for the application's dimension record at a
// constraint: value and sign rules, help locations and the status report.

class dimension_end {
public:
    explicit dimension_end(void* record_ = nullptr) : record(record_) {}
    virtual ~dimension_end() = default;
    dimension_end(const dimension_end&) = delete;
    dimension_end& operator=(const dimension_end&) = delete;

    void* record;
};
