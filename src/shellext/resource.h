// Ids of the string table, shared by the resource script and the code.
#pragma once

#define IDS_CREATE 1
#define IDS_VERIFY 2
#define IDS_CREATE_HELP 3
#define IDS_VERIFY_HELP 4
