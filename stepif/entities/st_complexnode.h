#pragma once
// The base of the typed classes that stand for a whole complex instance
// (contexts, units): their read, write and link are those of the complex
// record, over the components attached to them.

#include "entities/st_complexent.h"

class ST_ComplexRecNode : public ST_RecNode {
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override
    {
        st_complex_read(*this, token, chart);
        return 1;
    }
    void write(BL_OStream& out, ST_NodeChart& chart) override { st_complex_write(*this, out, chart); }
    void link(ST_NodeChart& chart) override { st_complex_link(*this, chart); }
    int is_complex() const override { return 1; }
    void debug(BL_OStream& out) const override { out << static_cast<const FH_Object*>(this) << ":\n"; }
};
