#include "model/signed_union_find.h"

#include "model/pointer_stack3.h"

void union_find3::reparent(union_find3*, union_find3*) {}

union_find3* union_find3::find(union_find3* x)
{
    // The path is kept on an explicit stack so that a long chain costs no
    // recursion; elements are re-parented from the root's end down, as a
    // recursive find would, so each hook sees its old parent already relative
    // to the root.
    pointer_stack3 path;
    union_find3* r = x;
    while (r->parent_ != r) {
        path.push(r);
        r = r->parent_;
    }
    void* entry = nullptr;
    while (path.pop(&entry)) {
        auto* e = static_cast<union_find3*>(entry);
        if (e->parent_ != r) {
            e->reparent(e->parent_, r);
            e->parent_ = r;
        }
    }
    return r;
}

void union_find3::unite_classes(union_find3* x, union_find3* y)
{
    union_find3* rx = find(x);
    union_find3* ry = find(y);
    if (rx == ry)
        return;
    if (rx->size_ > ry->size_) {
        ry->parent_ = rx;
        rx->size_ += ry->size_;
    } else {
        rx->parent_ = ry;
        ry->size_ += rx->size_;
    }
}

void signed_union_find::reparent(union_find3* old_parent, union_find3* new_root)
{
    if (static_cast<signed_union_find*>(old_parent)->sign_ !=
        static_cast<signed_union_find*>(new_root)->sign_)
        sign_ = -sign_;
}

void signed_union_find::unite(signed_union_find* x, signed_union_find* y, int s)
{
    if (s == 0)
        return;
    signed_union_find* rx = find(x);
    signed_union_find* ry = find(y);
    if (rx == ry)
        return;
    rx->sign_ = (s > 0 ? 1 : -1) * y->sign_ * x->sign_;
    unite_classes(rx, ry);
    // The new root may be rx with the sign just given; moving that sign onto the
    // other old root leaves every root at +1.
    const int t = find(x)->sign_;
    rx->sign_ *= t;
    ry->sign_ *= t;
}

int signed_union_find::same_sign(signed_union_find* x, signed_union_find* y)
{
    signed_union_find* px = x->signed_parent();
    signed_union_find* py = y->signed_parent();
    if (find(px) != find(py))
        return 0;
    return px->sign_ * x->sign_ == py->sign_ * y->sign_ ? 1 : -1;
}
