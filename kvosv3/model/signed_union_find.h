#pragma once
// Elements of a disjoint-set forest, embedded by the passes that group
// geometry (union by size, full path compression). The signed kind also keeps
// each element's sign relative to its parent (+1 at a root), so two elements of
// one class are known to agree or to be opposed.

class union_find3 {
public:
    union_find3() : parent_(this) {}
    virtual ~union_find3() { size_ = 0; }
    union_find3(const union_find3&) = delete;
    union_find3& operator=(const union_find3&) = delete;

    // The root, compressing the path (the re-parent hook runs on every element
    // whose parent changes).
    static union_find3* find(union_find3* x);
    // Joins the classes: the strictly larger tree's root becomes the parent, on
    // equal sizes the second argument's root does.
    static void unite_classes(union_find3* x, union_find3* y);

    union_find3* parent() const { return parent_; }
    int size() const { return size_; }

protected:
    // Called on x just before its parent changes from old_parent to new_root.
    virtual void reparent(union_find3* old_parent, union_find3* new_root);

private:
    union_find3* parent_;
    int size_ = 1;
};

class signed_union_find : public union_find3 {
public:
    int sign() const { return sign_; }
    signed_union_find* signed_parent() const { return static_cast<signed_union_find*>(parent()); }
    static signed_union_find* find(signed_union_find* x)
    {
        return static_cast<signed_union_find*>(union_find3::find(x));
    }

    // Records that x and y differ by the sign of s. Nothing when s is 0 or when
    // they already share a class, even if the recorded sign contradicts s.
    static void unite(signed_union_find* x, signed_union_find* y, int s);
    // 0 when x and y lie in different classes; else 1 when they carry the same
    // sign relative to the root, -1 when opposite.
    static int same_sign(signed_union_find* x, signed_union_find* y);

protected:
    void reparent(union_find3* old_parent, union_find3* new_root) override;

private:
    int sign_ = 1;
};
