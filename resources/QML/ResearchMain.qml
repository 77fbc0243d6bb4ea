import QtQuick 2.12
import QtQuick.Controls 2.12

// Root of the research pages: the selection page or the research form.
Item {
    id: root
    objectName: "researchMainRoot"
    width: 1280
    height: 800

    property bool showResearchForm: false
    // The form opened for a new research shows the assistant invitation.
    property bool startedNewResearch: false

    LayoutMirroring.enabled: cResearchWindow.isRtl()
    LayoutMirroring.childrenInherit: true

    // Called by the window each time it is shown: the selection page with a fresh list.
    function pageShown() {
        showResearchForm = false
        selection.refresh()
    }
    onShowResearchFormChanged: if (!showResearchForm) selection.refresh()

    Rectangle {
        anchors.fill: parent
        color: "#F2F5F8"
    }

    ResearchSelection {
        id: selection
        anchors.fill: parent
        visible: !root.showResearchForm
        onResearchOpened: {
            root.startedNewResearch = false
            root.showResearchForm = true
        }
        onNewResearchChosen: {
            root.startedNewResearch = true
            root.showResearchForm = true
        }
    }

    Loader {
        id: formLoader
        anchors.fill: parent
        active: root.showResearchForm
        sourceComponent: ResearchForm {
            showMentarixInvitation: root.startedNewResearch
            onBackToList: root.showResearchForm = false
        }
        onLoaded: {
            cResearchWindow.syncBannerResearchNameToQml()
            cResearchWindow.SetIntroValues()
            cResearchWindow.SetPlanValues()
            cResearchWindow.SetShareValues()
        }
    }
}
