// Items that are not e-mail, counted by the kind their message class names.
#include <gtest/gtest.h>

#include "mail/conversion/left_out_items.h"

// Matching ignores case and accepts classes that extend a kind, such as Occurrence,
// Meeting.Request and TaskRequest. DistList counts as a contact. The empty class, the bare "IPM"
// and Activity fall under other.
TEST(LeftOutItems, CountsEachClassUnderItsKind) {
  brantic::LeftOutItems items;
  for (const char* messageClass :
       {"IPM.Appointment", "ipm.appointment.Occurrence", "IPM.Schedule.Meeting.Request", "IPM.Contact",
        "IPM.DistList", "IPM.Task", "IPM.TaskRequest.Accept", "IPM.StickyNote", "IPM.Activity", "", "IPM"}) {
    items.Count(messageClass);
  }
  EXPECT_EQ(items.appointments, 3);
  EXPECT_EQ(items.contacts, 2);
  EXPECT_EQ(items.tasks, 2);
  EXPECT_EQ(items.notes, 1);
  EXPECT_EQ(items.other, 3);
  EXPECT_EQ(items.Total(), 11);
  EXPECT_EQ(items.Describe(), "appointments=3 contacts=2 tasks=2 notes=1 other=3");
}

// These part counters are described separately and do not add to Total.
TEST(LeftOutItems, DescribesThePartsOfConvertedMailLeftOut) {
  brantic::LeftOutItems items;
  items.namedPropertyMessages = 7;
  items.attachmentsWithoutData = 2;
  EXPECT_EQ(items.DescribeParts(), "named properties on 7 messages, 2 attachments without data");
  EXPECT_EQ(items.Total(), 0);
}
