// The records of folder listings and probes.
//
// Texts are UTF-8 and terminated; one that is too long for its field is cut between two characters.
// Numbers are decimal texts. "mtm" and "ctm" are the times of the last write and of the creation,
// in seconds since 1970 by the answering side's local clock. A list that the library hands to a
// sink lives only during the call, and runs in the reverse of the order in which it was sent.

#pragma once

#include <cstdint>

struct QueryFileEntry {
  QueryFileEntry* next;
  char path[261];  // The entry's name.
  char mtm[64];
  char ctm[64];
  char size[64];  // For a folder, the sum of the files directly in it.
  char objs[64];  // For a folder, the number of its entries.
  int32_t isFile;
};

// One folder, with as many of its entries as this page carries.
struct QueryDirEntry {
  QueryDirEntry* next;
  char path[261];
  char size[64];
  char objs[64];
  char mtm[64];
  char ctm[64];
  char index[64];     // Which folder of the answer this is, from 0,
  char total[64];     // and how many there are.
  char subtotal[64];  // How many pages this folder has,
  char subindex[64];  // and which this is, from 0.
  int32_t entryCount;
  QueryFileEntry* entries;
};

struct QueryPathNode {
  QueryPathNode* next;
  char path[262];
  int32_t summaryOnly;  // Not 0: the folder's totals without its entries.
};

struct QueryProbeItem {
  QueryProbeItem* next;
  char jid[256];
  char type[512];
  char name[256];
  char app_ver[128];
  char app_type[128];
};

struct QueryListingAnswer {
  int32_t dirCount;
  QueryDirEntry* dirs;
  char text[2048];  // The request's.
  int32_t textLength;
  char id[256];
  int32_t idLength;
};

struct QueryListingRequest {
  char text[2048];
  int32_t textLength;
  char id[256];
  int32_t idLength;
  QueryPathNode* paths;
  int32_t pathCount;
};

struct QueryProbeRequest {
  QueryProbeItem* items;  // Always null.
  char text[2048];
  int32_t textLength;
};

struct QueryProbeAnswer {
  int32_t itemCount;
  QueryProbeItem* items;
  char text[2048];
  int32_t textLength;
};

// One message. `type` says which section is filled.
struct QueryRecord {
  enum Type : int32_t {
    kProbeAnswer = 1,
    kProbeRequest = 2,
    kListingAnswer = 3,
    kListingRequest = 4,
  };

  int32_t type;
  QueryListingAnswer listingAnswer;
  QueryListingRequest listingRequest;
  QueryProbeRequest probeRequest;
  QueryProbeAnswer probeAnswer;
};
