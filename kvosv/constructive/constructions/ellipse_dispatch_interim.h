#pragma once
// Interim answers of the ellipse dispatch: the graph queries the alignment
// test of three ellipse constraints asks for do not exist yet.

class g_node;

// Until the query for the first item reachable from two nodes exists: whether
// a ZEM_COINCIDENT constraint joins a and b directly.
int interim_common_item_is_coincidence(g_node* a, g_node* b);
// Until the identical-partner query exists: whether circle has an identical
// partner whose common item with other is a coincidence; 0.
int interim_identical_partner_coincident(g_node* circle, g_node* other);
