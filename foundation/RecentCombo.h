#pragma once
// Binds one editable combo box to its recent-items list, the way the suite's dialogs use
// them: typed text is never inserted on Enter, a pick reports the edit text as it stood
// before the pick, and "is it listed" is the Windows combo box's case-insensitive search.
// Several boxes may share one list (Nimbrel's six cascade boxes): each has its binding, and
// the list is loaded once and stored once.
#include "foundation/CPersist.h"

#include <QObject>
#include <QString>
#include <memory>

class QComboBox;

class RecentCombo : public QObject {
    Q_OBJECT
public:
    enum class Search {
        Prefix, // an item begins with the text, ignoring case
        Exact,  // an item equals the text, ignoring case
    };
    struct Options {
        // Units the operator may type (or paste) into the edit field; 0 = no limit. A text
        // that code puts there (a picked file, a list item) is never cut.
        int textLimit = 0;
        bool sorted = false; // items kept in case-insensitive alphabetical order
    };

    // The box becomes editable, without insert on Enter and without completer; the binding
    // is a child of the box and shares the list with every other binding given it.
    RecentCombo(QComboBox* box, std::shared_ptr<CPersist> list, Options options);
    RecentCombo(QComboBox* box, const QString& section, PersistShape shape, Options options);
    ~RecentCombo() override;

    // The typing limit of a box bound to a list (0: none).
    static int typingLimit(const QComboBox* box);

    // Adds the list's entries to the box, oldest first (a sorted box orders them itself).
    void fill();
    // Whether the box lists the text (empty text: never).
    bool isListed(const QString& text, Search search) const;
    // When the text is not empty and not listed: adds it to the box and to the list, and
    // returns true. A text too long for the list (CPersist::fitsRecentList) stays in the box
    // for this run only: the list never keeps a cut text.
    bool remember(const QString& text, Search search);
    // Adds an item where a sorted box puts it (the end of an unsorted one); its index.
    int addToBox(const QString& text);

    // Stores the list; true only when the profile write succeeded.
    bool save() { return m_list->Save(); }
    CPersist& list() { return *m_list; }
    QComboBox* box() const { return m_box; }

signals:
    // The operator chose an item; `textBeforePick` is the edit text as it stood before the
    // choice (what the operator had typed or chosen earlier).
    void picked(const QString& textBeforePick);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onActivated();

    QComboBox* m_box;
    std::shared_ptr<CPersist> m_list;
    Options m_options;
    QString m_textBeforeInput;
};
