#pragma once
// Views over caller-owned doubles: a row-major matrix, and a stack of equally
// shaped matrices laid one after the other.

struct matrix_view3 {
    double* data = nullptr;
    int rows = 0;
    int columns = 0;

    double& at(int r, int c) const { return data[r * columns + c]; }
    bool valid_row(int r) const { return r >= 0 && r < rows; }
    bool valid_column(int c) const { return c >= 0 && c < columns; }
};

struct matrix_stack_view3 {
    double* data = nullptr;
    int count = 0;
    int rows = 0;
    int columns = 0;

    matrix_view3 matrix(int j) const { return {data + j * rows * columns, rows, columns}; }
    bool valid_index(int j) const { return j >= 0 && j < count; }
};
