-- Makes the session every export starts from: a stereo track "Input" with one
-- region as long as the test signal, its outputs on the master bus. Headless
-- Lua has no file import, so the region comes from bouncing the empty track;
-- the test then points the region's sources at the test signal's channels in
-- the saved session file.
--   TARVELO_SESSION_DIR, TARVELO_FRAMES, TARVELO_RATE
local rate = tonumber (os.getenv ("TARVELO_RATE"))
local frames = tonumber (os.getenv ("TARVELO_FRAMES"))

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
assert (backend, "no Dummy backend")
backend:set_sample_rate (rate)
backend:set_buffer_size (512)
assert (create_session (os.getenv ("TARVELO_SESSION_DIR"), "tarvelo", rate), "could not create the session")

local track = Session:new_audio_track (2, 2, nil, 1, "Input", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true):front ()
local region = track:bounce_range (0, frames, ARDOUR.InterThreadInfo (), track:main_outs (), false, "input", "input")
assert (not region:isnil (), "the bounce made no region")

-- Region fades would shape the first and last samples.
local audio = region:to_audioregion ()
audio:set_fade_in_active (false)
audio:set_fade_out_active (false)
track:playlist ():add_region (region, Temporal.timepos_t (0), 1, false, 0, 0)

-- The auto-connect thread may not have run yet when the session is saved.
local outputs = track:output ()
for c = 0, 1 do
	outputs:nth (c):disconnect_all ()
	assert (outputs:connect (outputs:nth (c), Session:master_out ():input ():nth (c):name (), nil) == 0,
	        "could not connect the track to the master bus")
end

Session:save_state ("", false, false, false, false, false)
print ("session created")
close_session ()
