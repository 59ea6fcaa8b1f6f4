/*
 * Writes the administrative records around the geometry: products, their definitions and
 * categories, persons, organisations, security classes and local time. Every write first offers
 * the record to write_kept and stops if that returns true; otherwise it writes default text and
 * the references held in the node, between st_admin_open and st_admin_close. On the reading side,
 * take_kept copies references and texts from the kept attributes into the node's fields, by
 * attribute position. Two counters shared by the whole file number new products and persons.
 */
#include "entities/st_product.h"

#include "entities/st_localtime.h"

ST_ENTITY_DEFINE(ST_ProductNode, st_entity_factory(), "PRODUCT", "PRDCT", nullptr)
ST_ENTITY_DEFINE(ST_ProdDefFormWSSNode, st_entity_factory(), "PRODUCT_DEFINITION_FORMATION_WITH_SPECIFIED_SOURCE",
                 "PDFWSS", nullptr)
ST_ENTITY_DEFINE(ST_ProductDefinitionNode, st_entity_factory(), "PRODUCT_DEFINITION", "PRDDFN", nullptr)
ST_ENTITY_ALSO(ST_ProductDefinitionNode, with_documents, st_entity_factory(),
               "PRODUCT_DEFINITION_WITH_ASSOCIATED_DOCUMENTS", "PDWAD", nullptr)
ST_ENTITY_DEFINE(ST_ProdCategoryNode, st_entity_factory(), "PRODUCT_CATEGORY", "PRDCTG", nullptr)
ST_ENTITY_DEFINE(ST_ProdCatRelationshipNode, st_entity_factory(), "PRODUCT_CATEGORY_RELATIONSHIP", "PRCTRL", nullptr)
ST_ENTITY_DEFINE(ST_ProdRelProdCategoryNode, st_entity_factory(), "PRODUCT_RELATED_PRODUCT_CATEGORY", "PRPC", nullptr)
ST_ENTITY_DEFINE(ST_MechContextNode, st_entity_factory(), "MECHANICAL_CONTEXT", "MCHCNT", nullptr)
ST_ENTITY_DEFINE(ST_ProdDefShapeNode, st_entity_factory(), "PRODUCT_DEFINITION_SHAPE", "PRDFSH", nullptr)
ST_ENTITY_DEFINE(ST_PropertyDefinitionNode, st_entity_factory(), "PROPERTY_DEFINITION", "PRPDFN", nullptr)
ST_ENTITY_DEFINE(ST_ShapeAspectNode, st_entity_factory(), "SHAPE_ASPECT", "SHPASP", nullptr)
ST_ENTITY_DEFINE(ST_ShapeDefRepNode, st_entity_factory(), "SHAPE_DEFINITION_REPRESENTATION", "SHDFRP", nullptr)
ST_ENTITY_DEFINE(ST_PersonNode, st_entity_factory(), "PERSON", "PERSON", nullptr)
ST_ENTITY_DEFINE(ST_OrganizationNode, st_entity_factory(), "ORGANIZATION", "ORGNZT", nullptr)
ST_ENTITY_DEFINE(ST_PersonAndOrgNode, st_entity_factory(), "PERSON_AND_ORGANIZATION", "PRANOR", nullptr)
ST_ENTITY_DEFINE(ST_PersonAndOrgRoleNode, st_entity_factory(), "PERSON_AND_ORGANIZATION_ROLE", "PAOR", nullptr)
ST_ENTITY_DEFINE(ST_SecClassLevelNode, st_entity_factory(), "SECURITY_CLASSIFICATION_LEVEL", "SCCLLV", nullptr)
ST_ENTITY_DEFINE(ST_SecurityClassNode, st_entity_factory(), "SECURITY_CLASSIFICATION", "SCRCLS", nullptr)
ST_ENTITY_DEFINE(ST_LocalTimeNode, st_entity_factory(), "LOCAL_TIME", "LCLTM", nullptr)

namespace {

// Both counters last as long as the process and nothing resets them, so numbering runs on from one
// written file to the next. They are plain integers without a lock.
int products_written = 0;
int persons_written = 0;

}  // namespace

// Counts only products given default text; one that write_kept handles returns before the
// increment.
int st_products_written()
{
    return products_written;
}

int st_persons_written()
{
    return persons_written;
}

void ST_ProductNode::take_kept()
{
    // Positions count from 0: the id, name and description are 0 to 2, so the context is 3. The
    // default text in write keeps the same order.
    frame_of_reference = kept.ref(3);
}

void ST_ProductNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    if (write_kept(out, chart, descriptor()))
        return;
    st_admin_open(out, chart, *this, descriptor());
    // The increment comes first, so the first product has the id '1'. The parenthesis opened at
    // the end makes the frame of reference a list of one, since STEP defines that attribute as a
    // set.
    out << " '" << ++products_written << "', 'PART', 'PART DESC', (";
    st_write_ref(out, chart, frame_of_reference);
    out << " )";
    st_admin_close(out);
}

void ST_ProdDefFormWSSNode::take_kept()
{
    // The product follows the id and the description.
    of_product = kept.ref(2);
}

void ST_ProdDefFormWSSNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    if (write_kept(out, chart, descriptor()))
        return;
    st_admin_open(out, chart, *this, descriptor());
    out << " '', 'NONE',";
    st_write_ref(out, chart, of_product);
    // The source is an enumeration, so it stands between dots and not in quotes.
    out << ", .NOT_KNOWN.";
    st_admin_close(out);
}

void ST_ProductDefinitionNode::take_kept()
{
    // These positions hold for both keywords registered for this class, as the one with associated
    // documents adds its list after the four attributes of a PRODUCT_DEFINITION.
    formation = kept.ref(2);
    frame_of_reference = kept.ref(3);
}

void ST_ProductDefinitionNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    // The only write here that passes a count to write_kept. The default text below also has four
    // attributes: two strings, the formation and the context.
    if (write_kept(out, chart, descriptor(), 4))
        return;
    st_admin_open(out, chart, *this, descriptor());
    out << " 'NONE', 'NONE',";
    st_write_ref(out, chart, formation);
    out << ",";
    st_write_ref(out, chart, frame_of_reference);
    st_admin_close(out);
}

// A category holds two strings and no reference, so there is no field to fill in or to write.
void ST_ProdCategoryNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    if (write_kept(out, chart, descriptor()))
        return;
    st_admin_open(out, chart, *this, descriptor());
    out << " 'part', 'NONE'";
    st_admin_close(out);
}

void ST_ProdCatRelationshipNode::take_kept()
{
    // The name and description come first. The order matters: the category comes before its
    // sub-category, here and in write.
    category = kept.ref(2);
    sub_category = kept.ref(3);
}

void ST_ProdCatRelationshipNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    if (write_kept(out, chart, descriptor()))
        return;
    st_admin_open(out, chart, *this, descriptor());
    out << " 'NONE', 'NONE',";
    st_write_ref(out, chart, category);
    out << ",";
    st_write_ref(out, chart, sub_category);
    st_admin_close(out);
}

void ST_ProdRelProdCategoryNode::take_kept()
{
    product = kept.ref(2);
}

void ST_ProdRelProdCategoryNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    if (write_kept(out, chart, descriptor()))
        return;
    st_admin_open(out, chart, *this, descriptor());
    // The related products are a set in STEP, hence the parentheses, although the node holds a
    // single product.
    out << " 'detail', '', (";
    st_write_ref(out, chart, product);
    out << " )";
    st_admin_close(out);
}

void ST_MechContextNode::take_kept()
{
    // The context stands between two strings, the name at 0 and the discipline at 2, so its
    // position is 1.
    frame_of_reference = kept.ref(1);
}

void ST_MechContextNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    if (write_kept(out, chart, descriptor()))
        return;
    st_admin_open(out, chart, *this, descriptor());
    out << " 'NONE',";
    st_write_ref(out, chart, frame_of_reference);
    out << ", 'mechanical'";
    st_admin_close(out);
}

void ST_ProdDefShapeNode::take_kept()
{
    description = kept.text(1);
    definition = kept.ref(2);
}

void ST_ProdDefShapeNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    if (write_kept(out, chart, descriptor()))
        return;
    st_admin_open(out, chart, *this, descriptor());
    out << " 'NONE',";
    // An empty description is replaced by NONE; any other goes out through st_write_string.
    st_write_string(out, description.length() ? description : BL_String("NONE"));
    out << ",";
    st_write_ref(out, chart, definition);
    st_admin_close(out);
}

void ST_ProdDefShapeNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n";
}

void ST_PropertyDefinitionNode::take_kept()
{
    description = kept.text(1);
    definition = kept.ref(2);
}

void ST_PropertyDefinitionNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    if (write_kept(out, chart, descriptor()))
        return;
    st_admin_open(out, chart, *this, descriptor());
    st_write_string(out, name_copy());
    // In STEP files $ marks an attribute without a value, so a new property names no definition.
    out << ", '', $";
    st_admin_close(out);
}

void ST_ShapeAspectNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    if (write_kept(out, chart, descriptor()))
        return;
    st_admin_open(out, chart, *this, descriptor());
    st_write_string(out, name_copy());
    // .U. is the STEP logical value for unknown, so a new aspect claims neither true nor false;
    // the $ before it leaves the shape unset.
    out << ", '', $, .U.";
    st_admin_close(out);
}

void ST_ShapeDefRepNode::take_kept()
{
    // The field has the type of a base class shared by definition nodes, not of a record. The cast
    // gives null for a missing reference and for a record of any other kind.
    definition = dynamic_cast<ST_PropDefBase*>(kept.ref(0));
    used_representation = kept.ref(1);
}

void ST_ShapeDefRepNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    if (write_kept(out, chart, descriptor()))
        return;
    st_admin_open(out, chart, *this, descriptor());
    // A reference needs the record itself, so definition_record() leads back from the base class.
    // Without a definition, null is passed on to st_write_ref.
    st_write_ref(out, chart, definition ? definition->definition_record() : nullptr);
    out << ",";
    st_write_ref(out, chart, used_representation);
    st_admin_close(out);
}

void ST_ShapeDefRepNode::debug(BL_OStream& out) const
{
    out << static_cast<const FH_Object*>(this) << ":\n";
}

void ST_PersonNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    if (write_kept(out, chart, descriptor()))
        return;
    st_admin_open(out, chart, *this, descriptor());
    // The counter follows the text directly, giving 'NONE1', 'NONE2' and so on, which keeps the
    // ids of new persons apart. The four $ leave the first name, middle names and titles unset.
    out << " 'NONE" << ++persons_written << "', 'UNSPECIFIED', $, $, $, $";
    st_admin_close(out);
}

void ST_OrganizationNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    if (write_kept(out, chart, descriptor()))
        return;
    st_admin_open(out, chart, *this, descriptor());
    out << " 'UNSPECIFIED', 'UNSPECIFIED', 'UNSPECIFIED'";
    st_admin_close(out);
}

void ST_PersonAndOrgNode::take_kept()
{
    // This record has no name or id in front, so its references start at position 0.
    person = kept.ref(0);
    organization = kept.ref(1);
}

void ST_PersonAndOrgNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    if (write_kept(out, chart, descriptor()))
        return;
    st_admin_open(out, chart, *this, descriptor());
    st_write_ref(out, chart, person);
    out << ",";
    st_write_ref(out, chart, organization);
    st_admin_close(out);
}

void ST_PersonAndOrgRoleNode::take_kept()
{
    role_name = kept.text(0);
}

void ST_PersonAndOrgRoleNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    if (write_kept(out, chart, descriptor()))
        return;
    st_admin_open(out, chart, *this, descriptor());
    // The role is the record's only attribute and comes from the node, not from fixed text; unlike
    // the shape's description, an empty one gets no substitute.
    st_write_string(out, role_name);
    st_admin_close(out);
}

void ST_SecClassLevelNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    if (write_kept(out, chart, descriptor()))
        return;
    st_admin_open(out, chart, *this, descriptor());
    out << " 'unclassified'";
    st_admin_close(out);
}

void ST_SecurityClassNode::take_kept()
{
    // The level follows the name and the purpose.
    security_level = kept.ref(2);
}

void ST_SecurityClassNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    if (write_kept(out, chart, descriptor()))
        return;
    st_admin_open(out, chart, *this, descriptor());
    out << " 'NONE', 'NONE',";
    st_write_ref(out, chart, security_level);
    st_admin_close(out);
}

void ST_LocalTimeNode::take_kept()
{
    // The zone comes after hour, minute and second.
    zone = kept.ref(3);
}

void ST_LocalTimeNode::write(BL_OStream& out, ST_NodeChart& chart)
{
    if (write_kept(out, chart, descriptor()))
        return;
    // The clock is read once, so the three numbers belong to the same moment, and only after
    // write_kept has declined, so a record written from its kept attributes does not get the
    // current time.
    const st_local_moment now = st_local_now();
    st_admin_open(out, chart, *this, descriptor());
    // The point after the seconds makes them a STEP real, while hour and minute are integers:
    // 9:05:07 is written as 9, 5, 7.
    out << " " << now.hour << ", " << now.minute << ", " << now.second << ".,";
    st_write_ref(out, chart, zone);
    st_admin_close(out);
}
