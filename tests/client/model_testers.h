#pragma once

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>

#include <memory>
#include <vector>

namespace lumo::test {

// Qt's model tester on every model a window holds, for as long as the holder lives: a model that
// breaks the contract a view relies on fails the running test.
class ModelTesters {
public:
    explicit ModelTesters(QObject* window)
    {
        for (QAbstractItemModel* model : window->findChildren<QAbstractItemModel*>()) {
            m_testers.push_back(std::make_unique<QAbstractItemModelTester>(
                model, QAbstractItemModelTester::FailureReportingMode::QtTest));
        }
    }
    std::size_t count() const { return m_testers.size(); }

private:
    std::vector<std::unique_ptr<QAbstractItemModelTester>> m_testers;
};

} // namespace lumo::test
