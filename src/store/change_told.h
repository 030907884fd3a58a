// What a database store tells the screens of a change the database made
// or refused, and the typed words as the record the database takes.
#pragma once

#include "records/record_types.h"
#include "store/change_log.h"
#include "store/store.h"

namespace store {

// A committed change is in the tables already. A change another run's
// records refused shows nothing here: the screen tells it with its own
// text. A failed one shows the write failure with its pause.
Told told_of(ChangeOutcome outcome);

records::student_info student_of(Words words);
records::course_info course_of(Words words);

}  // namespace store
