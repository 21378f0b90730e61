// The form with helpers for the work on many rows: the values of a row by ID, the record
// numbers of rows by ID, and an update whose file is read back.
#pragma once

#include <string>
#include <vector>

#include "mainformfixture.h"

namespace vellum::test {

class MainFormRowsTest : public MainFormTest {
 protected:
  // Message, group and colour of the row of Id (the first, for a repeated ID), read without
  // moving the cursor.
  TRowValues Values(int32_t Id) {
    const int RecNo = RecNoOf(Id);
    if (RecNo == 0) return {};
    return ValuesAt(RecNo);
  }
  TRowValues ValuesAt(int RecNo) {
    Variant V;
    TRowValues R;
    Form->mtMsg.GetRecordValue(RecNo, "Message", V);
    R.Message = VarToStr(V);
    Form->mtMsg.GetRecordValue(RecNo, "Group", V);
    R.Group = VarToInt(V);
    Form->mtMsg.GetRecordValue(RecNo, "Color", V);
    R.Color = VarToInt(V);
    return R;
  }
  // The record number of the first row of Id; 0 (and a failure) when there is none.
  int RecNoOf(int32_t Id) {
    for (int RecNo = 1; RecNo <= Form->mtMsg.RowCount(); ++RecNo) {
      Variant V;
      Form->mtMsg.GetRecordValue(RecNo, "ID", V);
      if (VarToInt(V) == Id) return RecNo;
    }
    ADD_FAILURE() << "no row " << Id;
    return 0;
  }
  std::vector<int> RecNosOf(std::initializer_list<int32_t> Ids) {
    std::vector<int> RecNos;
    for (int32_t Id : Ids) RecNos.push_back(RecNoOf(Id));
    return RecNos;
  }
  // The messages of every row in table order.
  std::vector<std::string> Messages() {
    std::vector<std::string> Texts;
    for (int RecNo = 1; RecNo <= Form->mtMsg.RowCount(); ++RecNo)
      Texts.push_back(ValuesAt(RecNo).Message);
    return Texts;
  }
  // Update to the default file, confirmed, and its records read back in file order.
  std::vector<TMsg> UpdateAndReadBack() {
    Save.Answers = {std::string(DefaultMsgFileName)};
    Port.Answers.push_back(AnswerYes);  // the success message
    Form->btnUpdateClick();
    TqzMemStream S;
    S.LoadFromFile(DefaultMsgFileName);
    std::vector<TMsg> Msgs;
    ReadMsgFile(S, Msgs);
    return Msgs;
  }
  static std::vector<std::string> MessagesOf(const std::vector<TMsg>& Msgs) {
    std::vector<std::string> Texts;
    for (const TMsg& Msg : Msgs) Texts.push_back(Msg.Message);
    return Texts;
  }
};

}  // namespace vellum::test
