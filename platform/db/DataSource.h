#pragma once
// TDataSource: the link between a data set and the readers that show it. It only refers to the
// data set; with AutoEdit off a reader never puts the data set into edit state.
namespace sba {

class TAdoDataSet;

class TDataSource {
public:
    TAdoDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TAdoDataSet* dataSet) { dataSet_ = dataSet; }
    bool AutoEdit = true;

private:
    TAdoDataSet* dataSet_ = nullptr;
};

}  // namespace sba
