// The note page's audio items of the note menu and the dialogs they and the transcript open:
// the audio deletion question, the crop dialog, "Label speakers" and the speaker naming dialog.
import { useTranslation } from "react-i18next";
import { CropDialog } from "../audio/CropDialog";
import { audioActionsOffered } from "./player/audio-actions";
import { DeleteAudioDialog } from "./player/DeleteAudioDialog";
import { MenuItem } from "./PopoverMenu";
import { LabelSpeakersDialog } from "./speakers/LabelSpeakersDialog";
import { SpeakerNameDialog } from "./speakers/SpeakerNameDialog";
import type { NoteMedia } from "./use-note-media";

/** "Download Audio", "Crop to New Note" and "Delete Audio", while the note's audio is there;
 *  `choose` closes the menu and runs the item. */
export function AudioMenuItems({
  media,
  choose,
}: {
  media: NoteMedia;
  choose: (action: () => void) => () => void;
}) {
  const { t } = useTranslation();
  const { audioActions, crop } = media;
  if (!audioActionsOffered(media.note)) return null;
  return (
    <>
      <MenuItem
        disabled={audioActions.downloading}
        onClick={choose(() => void audioActions.download())}
      >
        {t("Download Audio")}
      </MenuItem>
      {crop.offered && (
        <MenuItem disabled={crop.fetching} onClick={choose(() => void crop.open())}>
          {t("Crop to New Note")}
        </MenuItem>
      )}
      <MenuItem danger onClick={choose(audioActions.askDelete)}>
        {t("Delete Audio")}
      </MenuItem>
    </>
  );
}

export function NoteMediaDialogs({ media }: { media: NoteMedia }) {
  const { audioActions, crop, speakers, audio } = media;
  return (
    <>
      <DeleteAudioDialog
        open={audioActions.confirmingDelete}
        onConfirm={() => void audioActions.confirmDelete()}
        onCancel={audioActions.cancelDelete}
      />
      {crop.source && (
        <CropDialog
          oggBytes={crop.source.oggBytes}
          durationSec={crop.source.durationSec}
          onClose={crop.close}
          onCreate={crop.create}
        />
      )}
      {speakers.labelDialogOpen && (
        <LabelSpeakersDialog
          utterances={media.utterances}
          displayName={speakers.displayName}
          audioAvailable={audio.singlePlayable}
          playingClipId={speakers.playingClipId}
          onToggleClip={speakers.toggleClip}
          onEditSpeaker={speakers.openNaming}
          onClose={speakers.closeLabelDialog}
        />
      )}
      {speakers.target && (
        <SpeakerNameDialog
          currentName={speakers.target.name}
          allNames={speakers.names}
          onSave={(name, applyToAll) => void speakers.saveName(name, applyToAll)}
          onClose={speakers.closeNaming}
        />
      )}
    </>
  );
}
