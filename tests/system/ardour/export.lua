-- Loads the session, inserts the plug-in on the track, sets its parameters
-- through the insert's automation controls and exports the track's range from
-- the master bus with the 32-bit float preset. Ardour 7.3 often crashes as it
-- shuts down after an export; the test judges the exported file.
--   TARVELO_SESSION_DIR, TARVELO_FRAMES, TARVELO_RATE, TARVELO_OUT_DIR,
--   TARVELO_PRESET (export preset id), TARVELO_FORMAT (LV2 or VST3),
--   TARVELO_PLUGIN (LV2 URI or VST3 class id),
--   TARVELO_SETTINGS: "id|name|min|max|value" entries separated by ";",
--   value between min and max in the parameter's own terms.
local rate = tonumber (os.getenv ("TARVELO_RATE"))
local frames = tonumber (os.getenv ("TARVELO_FRAMES"))

local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
assert (backend, "no Dummy backend")
backend:set_sample_rate (rate)
backend:set_buffer_size (512)
assert (load_session (os.getenv ("TARVELO_SESSION_DIR"), "tarvelo"), "could not load the session")

local format = os.getenv ("TARVELO_FORMAT")
local kind = ({ LV2 = ARDOUR.PluginType.LV2, VST3 = ARDOUR.PluginType.VST3 })[format]
assert (kind, "no plug-in format " .. tostring (format))
local insert = ARDOUR.LuaAPI.new_plugin (Session, os.getenv ("TARVELO_PLUGIN"), kind, "")
assert (not insert:isnil (), "Ardour cannot load the " .. format .. " plug-in " .. os.getenv ("TARVELO_PLUGIN"))
assert (Session:route_by_name ("Input"):add_processor_by_index (insert, 0, nil, true) == 0, "could not insert the plug-in")

-- LV2 names its controls after the parameter URIs and takes real values; VST3
-- names them as the plug-in does and takes values from 0 to 1. Either way
-- the value is mapped into the control's own range.
local function find_control (id, name)
	local controls = insert:to_automatable ()
	for parameter in controls:all_automatable_params ():iter () do
		local control = controls:automation_control (parameter, false)
		local label = control:name ()
		if label == name or label:sub (-(#id + 1)) == ":" .. id then
			return control
		end
	end
end

for entry in string.gmatch (os.getenv ("TARVELO_SETTINGS") or "", "[^;]+") do
	local id, name, low, high, value = entry:match ("^([^|]*)|([^|]*)|([^|]*)|([^|]*)|([^|]*)$")
	local control = find_control (id, name)
	assert (control, "the " .. format .. " insert has no control for " .. tostring (id))
	local range = control:desc ()
	local position = (tonumber (value) - tonumber (low)) / (tonumber (high) - tonumber (low))
	control:set_value (range.lower + position * (range.upper - range.lower), PBD.GroupControlDisposition.NoGroup)
	print (string.format ("set %s to %s (control %s: %g)", id, value, control:name (), control:get_value ()))
end

local export = Session:simple_export ()
assert (export:set_preset (os.getenv ("TARVELO_PRESET")), "Ardour does not know the export preset")
export:set_folder (os.getenv ("TARVELO_OUT_DIR"))
export:set_name ("export")
export:set_range (0, frames)
print ("latency before the export: " .. insert:to_insert ():signal_latency ())
assert (export:run_export (), "the export failed")
print ("exported")
io.stdout:flush ()
-- No save and no close: the session is thrown away.
os.exit (0)
