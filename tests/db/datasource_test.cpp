#include "db/datasource.h"

#include <gtest/gtest.h>

#include "arraydataset.h"

namespace vellum {
namespace {

using test::TArrayDataSet;

// A detail link whose other end is a given dataset, as a master/detail connection has.
class TDetailLink : public TDetailDataLink {
 public:
  explicit TDetailLink(TDataSet* Detail) : FDetail(Detail) {}
  TDataSet* GetDetailDataSet() override { return FDetail; }

 private:
  TDataSet* FDetail;
};

// A dataset whose master source can be set, to build chains.
class TChainedDataSet : public TArrayDataSet {
 public:
  TDataSource* Master = nullptr;
  TDataSource* GetDataSource() const override { return Master; }
};

class DataSourceTest : public ::testing::Test {
 protected:
  DataSourceTest() {
    for (TChainedDataSet* DS : {&A, &B}) DS->CreateField<TIntegerField>("ID");
  }
  TChainedDataSet A, B;
  TDataSource SourceA, SourceB;
};

TEST_F(DataSourceTest, StateFollowsTheDatasetAndTheEnabledFlag) {
  std::vector<TDataSetState> States;
  SourceA.OnStateChange = [&](TDataSource& S) { States.push_back(S.State()); };
  SourceA.SetDataSet(&A);
  A.Open();
  A.Append();
  SourceA.SetEnabled(false);
  SourceA.SetEnabled(true);
  A.Cancel();
  A.Close();
  EXPECT_EQ(States, (std::vector<TDataSetState>{dsBrowse, dsInsert, dsInactive, dsInsert, dsBrowse,
                                                dsInactive}));
}

TEST_F(DataSourceTest, AutoEditPutsTheDatasetInEditState) {
  SourceA.SetDataSet(&A);
  A.Open();
  A.AppendRecord({Variant(1)});
  TDataLink Link;
  Link.SetDataSource(&SourceA);
  SourceA.AutoEdit = false;
  EXPECT_FALSE(Link.Edit());
  EXPECT_EQ(A.State(), dsBrowse);
  SourceA.AutoEdit = true;
  EXPECT_TRUE(Link.Edit());
  EXPECT_EQ(A.State(), dsEdit);
  Link.SetReadOnly(true);
  EXPECT_FALSE(Link.Editing());
}

TEST_F(DataSourceTest, DataChangeReportsTheField) {
  SourceA.SetDataSet(&A);
  A.Open();
  std::vector<std::string> Changes;
  SourceA.OnDataChange = [&](TDataSource&, TField* F) {
    Changes.push_back(F ? F->FieldName() : "*");
  };
  A.Append();
  A.FieldByName("ID")->SetAsInteger(3);
  EXPECT_EQ(Changes, (std::vector<std::string>{"*", "ID"}));
}

TEST_F(DataSourceTest, LinksAndSourcesDetachWhenDestroyed) {
  A.Open();
  {
    TDataSource Temporary;
    Temporary.SetDataSet(&A);
    auto Link = std::make_unique<TDataLink>();
    Link->SetDataSource(&Temporary);
    Link->SetBufferCount(4);
    EXPECT_EQ(A.BufferCount(), 4);
    Link.reset();
    EXPECT_EQ(A.BufferCount(), 1);
    TDataLink Survivor;
    Survivor.SetDataSource(&Temporary);
    EXPECT_TRUE(Survivor.Active());
    Survivor.SetDataSource(nullptr);
  }
  EXPECT_TRUE(A.DataSources().empty());
  {
    auto Dying = std::make_unique<TChainedDataSet>();
    SourceB.SetDataSet(Dying.get());
  }
  EXPECT_EQ(SourceB.DataSet(), nullptr);
}

TEST_F(DataSourceTest, CircularLinksAreRefused) {
  // A is the master of B through SourceA and a detail link.
  SourceA.SetDataSet(&A);
  B.Master = &SourceA;
  TDetailLink AToB(&B);
  AToB.SetDataSource(&SourceA);
  EXPECT_TRUE(B.IsLinkedTo(&SourceA) == false);
  EXPECT_TRUE(A.IsLinkedTo(&SourceA));
  SourceB.SetDataSet(&B);
  // A taking B as its master would close the circle.
  EXPECT_TRUE(A.IsLinkedTo(&SourceB));
  // A detail link from B's source back to A is circular too.
  TDetailLink BToA(&A);
  EXPECT_THROW(BToA.SetDataSource(&SourceB), EDatabaseError);
  EXPECT_EQ(BToA.DataSource(), nullptr);
  // And a source of B cannot be given the dataset A leads to.
  EXPECT_TRUE(SourceA.IsLinkedTo(&B));
  TDataSource Other;
  TDetailLink OtherToA(&A);
  OtherToA.SetDataSource(&Other);
  EXPECT_THROW(Other.SetDataSet(&A), EDatabaseError);
}

}  // namespace
}  // namespace vellum
